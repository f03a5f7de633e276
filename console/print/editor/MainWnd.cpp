/*
 * Shows the document's current page in a scrolling, zoomable window and turns the operator's input
 * into editing steps. Mouse points are converted from viewport pixels to layout units and handed
 * to the editor controller, which calls back into this window, as its host, for pages, repaints,
 * column editing and linked copies. The workspace owns the pages and shared objects; the
 * controller's selection merely points at them, so removing an object has to tell the controller
 * before the object goes. The scroll bars hold layout units, and the scale is the number of layout
 * units to one pixel, so a larger scale shows more of the page.
 */
#include "console/print/editor/MainWnd.h"

#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

#include "common/ProgramContext.h"
#include "console/print/editor/ChartProperties.h"
#include "console/print/editor/LinePropDlg.h"
#include "console/print/editor/PicturePropDlg.h"
#include "console/print/editor/TableProperties.h"
#include "console/print/editor/TextPage.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/HeaderAdjustDialog.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/Picture.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/StartingGrid.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/TableEditRules.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/Workspace.h"
#include "console/print/text/TLTextServices.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVImageList.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using EScroll = CMainWndGeometry::EScroll;

// The controller gets this window as its host while m_workspace is still null; CurrentPage and
// GetPageBands test for that.
CMainWnd::CMainWnd(CRMComm* client, CQRVInterface* look, QWidget* parent, CPrinterAccess* printers)
    : QAbstractScrollArea(parent),
      m_textServices(std::make_unique<CTLTextServices>()),
      m_editor(std::make_unique<CEditorController>(*this)),
      m_client(client),
      m_look(look) {
    m_textServices->Clear();
    m_workspace = std::make_unique<CWorkspace>(client, this, look, printers);
    setWindowTitle(ToQString(CProgramContext::Translate("lgLabel_Resultviewer")));
    // Qt no longer clears the viewport before painting, so both drawing paths must fill their
    // whole area with the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setRange(0, CMainWndGeometry::kScrollMaximum);
        bar->setSingleStep(1);
        // Actions on the bar pass through OnScrollAction, which may change the position before the
        // bar takes it over.
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, bar](int action) { OnScrollAction(bar, action); });
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive just while a button is held, and the controller could
    // not follow the bare pointer.
    viewport()->setMouseTracking(true);
}

CMainWnd::~CMainWnd() {
    // The objects' controls are children of the viewport: the document goes while it is there.
    QRVRunOutermost(
        "CMainWnd::~CMainWnd()",
        [this] {
            // The selection points at objects the workspace owns, so it is emptied while they
            // still exist. The clipboard's objects belong to the controller and are cleared apart.
            m_editor->RemoveAllSelItems();
            m_workspace.reset();
            m_editor->ClearClipboard();
        },
        ReportTo("The template window"));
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

// Draws at one pixel to the layout unit. After the translation the clip box is in layout
// coordinates, which is what the workspace is given as the area to draw. The buffer lives in an
// inner block, so it ends while the translation is still in force.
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
            const QRect& band = m_editor->GetBandRect();
            if (!band.isEmpty()) {
                memory.save();
                memory.setPen(Qt::NoPen);
                memory.setBrush(QBrush(Qt::black, Qt::DiagCrossPattern));
                // The band less itself shrunk by one on each side leaves a frame one pixel thick:
                // a band of 10 by 6 loses an inner 8 by 4. A band no more than 2 wide or high has
                // no inside and is filled whole.
                QRegion frame = QRegion(band).subtracted(QRegion(band.adjusted(1, 1, -1, -1)));
                memory.setClipRegion(frame, Qt::IntersectClip);
                memory.drawRect(band);
                memory.restore();
            }
        }
        dc.restore();
    }
    QRV_CATCH("CMainWnd::NormalDraw()")
}

// Draws into a picture of the viewport's size and copies it over. A layout point lands on pixel
// (point - scroll) / scale. The area is rounded up so that a part unit at the far edge is drawn
// too: 333 pixels at scale 1.5 show 499.5 units, taken as 500. The inner block ends the picture's
// painter before the picture is drawn.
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

// Stores the scale and nothing more: the bars' page steps and the picture follow after
// RecalculateScrollBars.
void CMainWnd::SetScale(double scale) {
    m_scale = std::clamp(scale, CMainWndGeometry::kMinimumScale, CMainWndGeometry::kMaximumScale);
}

// The page steps depend on window size and scale, so this must run after either changes;
// resizeEvent sees to the size. The range is the same at every scale.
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

void CMainWnd::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    RecalculateScrollBars();
}

void CMainWnd::scrollContentsBy(int /*dx*/, int /*dy*/) {
    viewport()->update();
}

// The values go in the order of SScrollBar's fields: minimum, maximum, page, position.
CMainWndGeometry::SScrollBar CMainWnd::GetHorizontalBar() const {
    const QScrollBar* bar = horizontalScrollBar();
    return {bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
}

CMainWndGeometry::SScrollBar CMainWnd::GetVerticalBar() const {
    const QScrollBar* bar = verticalScrollBar();
    return {bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
}

// In layout units, whatever the scale. GetScrollPosition gives the same offset in pixels.
QPoint CMainWnd::GetScroll() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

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

// A positive delta scrolls up: at position 500 a delta of 120 asks for 380. The request goes
// through Scrolled like a thumb drag, and the distance is in layout units, so it does not depend
// on the zoom.
void CMainWnd::OnMouseWheel(int delta) {
    OnVScroll(EScroll::kThumbPosition, GetVerticalBar().position - delta);
}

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
        default:
            return;
    }
    // Qt sends actionTriggered after moving the slider but before changing the value. So value()
    // is still the old position, sliderPosition() holds where a drag wants to go, and the position
    // set here becomes the new value.
    CMainWndGeometry::SScrollBar state{bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
    bar->setSliderPosition(CMainWndGeometry::Scrolled(state, code, bar->sliderPosition()));
}

// pagesChanged goes out after both checks, even when no page was added or dropped.
void CMainWnd::CheckPages() {
    QRV_TRY {
        m_workspace->CheckForNewPage();
        m_workspace->CheckForEmptyPage();
        emit pagesChanged();
    }
    QRV_CATCH("CMainWnd::CheckPages()")
}

// Printer units to one layout unit: a printable width of 4800 on a paper 800 units wide gives 6.0.
// A paper side of 0 gives 0.0 instead of a division by zero. ConvertRect uses these factors, so
// they must be set for the current printer and paper first.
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

CFileServices* CMainWnd::GetFileServices() {
    return m_workspace != nullptr ? m_workspace->GetFileServices() : nullptr;
}

void CMainWnd::SetTool(int tool) {
    // A press closes an open column editor and does nothing else: with a creation tool chosen the
    // editor is applied now, so that the first press on the page makes the object.
    if (tool != CEditorController::kToolSelect)
        FinishTableEdit();
    m_editor->SetTool(tool);
}

// Emptying the controller's list is not enough for objects that carry the selected flag without
// being in it, so the shared objects and those of every page, not just the current one, are gone
// through as well.
void CMainWnd::RemoveAllSelItems() {
    QRV_TRY {
        m_editor->RemoveAllSelItems();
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

// An open column editor is applied first; otherwise the save would miss the column changes still
// held in it.
void CMainWnd::SaveSequence() {
    FinishTableEdit();
    m_workspace->SaveSequence();
}

// Scales without taking the scroll off; callers that need a place in the viewport subtract
// GetScrollPosition. Fractions are cut toward zero.
QPoint CMainWnd::LayoutToDevice(const QPoint& layout) const {
    return QPoint(static_cast<int>(layout.x() / m_scale), static_cast<int>(layout.y() / m_scale));
}

// Converts both corners instead of the size, so that rectangles which touch in layout units still
// touch in pixels. At scale 2, x 3 with width 3 becomes pixels 1 to 3, width 2; halving the width
// alone would give 1 and leave a gap. The far corner is x + width because QRect's own right edge
// lies one short of it.
QRect CMainWnd::LayoutToDevice(const QRect& layout) const {
    QPoint topLeft = LayoutToDevice(layout.topLeft());
    QPoint bottomRight = LayoutToDevice(QPoint(layout.x() + layout.width(), layout.y() + layout.height()));
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

QPoint CMainWnd::GetScrollPosition() const {
    return LayoutToDevice(GetScroll());
}

void CMainWnd::InvalidateRect(const QRect& area) {
    viewport()->update(area);
}

// Takes the object out of the current page or the shared list and destroys it; the caller's
// pointer is dead afterwards. An object found in neither is left alone. Ownership rests in `taken`
// while the controller forgets the object, its repaint area is measured and it is disconnected, as
// all of these need it alive. The page's resize handle is reset because it may have belonged to
// the object, and the pages are checked last, once the object is gone.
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
                taken = std::move(*it);
                // The move leaves an empty pointer in the list, which code going through the
                // shared objects would dereference.
                shared.erase(it);
            }
        }
        if (taken == nullptr)
            return;
        m_editor->Forget(taken.get());
        QRect area = LayoutToDevice(taken->GetInvalidateRect().adjusted(-2, -2, 2, 2))
                         .translated(-GetScrollPosition());
        taken->OnDisconnect();
        taken.reset();
        if (CResultScreen* page = m_workspace->GetCurrentScreen())
            page->SetResizeHandle(CDrawObject::kHandleNone);
        viewport()->update(area);
        CheckPages();
        viewport()->setCursor(Qt::ArrowCursor);
    }
    QRV_CATCH("CMainWnd::RemoveObject()")
}

// Gives none for a null parent, an object that is no table, a table that is itself a copy, or one
// whose Copies().Number() is not -1. The plain pointer is taken before the move, since `copy` is
// empty after it. The document owns the new table; the caller just borrows it.
CDrawObject* CMainWnd::CreateChild(CDrawObject* parent, const QPoint& at) {
    QRV_TRY {
        auto* table = dynamic_cast<CTable*>(parent);
        if (table == nullptr || table->Copies().Number() != -1 || table->IsCopy())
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

// Leaves both rectangles untouched when it returns false; GetBands turns that case into empty
// bands for the controller.
bool CMainWnd::GetPageBands(QRect& header, QRect& footer) const {
    CResultScreen* page = m_workspace != nullptr ? m_workspace->GetCurrentScreen() : nullptr;
    if (page == nullptr)
        return false;
    header = page->GetHeaderBand();
    footer = page->GetFooterBand();
    return true;
}

bool CMainWnd::GetPrintableArea(QRect& area) const {
    if (m_workspace == nullptr)
        return false;
    area = m_workspace->GetPaper().GetPrintableArea();
    return true;
}

// Scales the pixel first and then adds the scroll, which is already in layout units. At scale 2
// with the scroll at (100, 0), pixel (30, 10) becomes (160, 20).
QPoint CMainWnd::ToLayout(const QPoint& pixel) const {
    return QPoint(static_cast<int>(pixel.x() * m_scale), static_cast<int>(pixel.y() * m_scale)) + GetScroll();
}

// Worked out anew for each move, as it shifts with the scroll, the scale and the window's size.
QPoint CMainWnd::VisibleLimit() const {
    return ToLayout(QPoint(viewport()->width(), viewport()->height()));
}

CResultScreen* CMainWnd::CurrentPage() {
    return m_workspace != nullptr ? m_workspace->GetCurrentScreen() : nullptr;
}

void CMainWnd::GetBands(QRect& header, QRect& footer) {
    if (!GetPageBands(header, footer)) {
        header = QRect();
        footer = QRect();
    }
}

void CMainWnd::AddSharedObject(std::unique_ptr<CDrawObject> object) {
    m_workspace->AddDrawObject(std::move(object));
}

// The way back from ToLayout: at scale 2 and scroll 100, layout x 160 is 80 - 50, pixel 30.
void CMainWnd::Invalidate(const QRect& layout, bool /*erase*/) {
    // The window paints through a picture of its own: every repaint draws the background anew.
    viewport()->update(LayoutToDevice(layout).translated(-GetScrollPosition()));
}

void CMainWnd::InvalidateAll() {
    viewport()->update();
}

void CMainWnd::ToolReset() {
    emit toolChanged();
}

// The editor is made at the first use and kept; Init ties it to the table at hand each time. It is
// placed in viewport pixels, its top below the table's title. The hint is modal, so this returns
// after the operator has closed it.
bool CMainWnd::OpenColumnEditor(CTable* table) {
    QRV_TRY {
        if (table == nullptr ||
            !tableedit::IsAllowedToBeEdited(table->Record().GetViewName(), table->IsCopy() != 0))
            return false;
        if (!m_columnEditor)
            m_columnEditor = std::make_unique<CEditListCtrl>(viewport());
        m_columnEditor->Init(m_client, m_look, table, this);
        const QPoint corner =
            LayoutToDevice(QPoint(table->GetLeft() - 2, table->GetTop() + table->Record().GetTitleHeight())) -
            GetScrollPosition();
        const QRect box = LayoutToDevice(table->GetBox());
        m_columnEditor->Open(QRect(corner, QSize(box.width(), box.height())),
                             m_workspace->GetPrintParameters());
        viewport()->update();
        CInfoDialog hint;
        hint.Initialize(m_look);
        hint.exec();
        return true;
    }
    QRV_CATCH("CMainWnd::OpenColumnEditor()")
}

void CMainWnd::FinishTableEdit() {
    QRV_TRY {
        if (CTable* table = m_editor->GetTableInColumnEdit()) {
            // Cleared before the editor is closed, so that a nested call finds no table in edit
            // and does not apply the settings twice.
            m_editor->ColumnEditClosed();
            CloseColumnEditor(table);
        }
    }
    QRV_CATCH("CMainWnd::FinishTableEdit()")
}

// Settings are applied when the editor is tied to this very table; for another one the call just
// repaints.
void CMainWnd::CloseColumnEditor(CTable* table) {
    QRV_TRY {
        if (m_columnEditor && m_columnEditor->GetTable() == table) {
            m_columnEditor->OnApplySettings();
            // The edited columns are the document's: a save writes them even when the editor
            // was opened by the edit mode rather than by a press on the table.
            m_editor->SetModified(true);
        }
        viewport()->update();
    }
    QRV_CATCH("CMainWnd::CloseColumnEditor()")
}

CDrawObject* CMainWnd::MakeLinkedCopy(CDrawObject* table, const QPoint& at) {
    return CreateChild(table, at);
}

void CMainWnd::SetCursorShape(int shape) {
    viewport()->setCursor(static_cast<Qt::CursorShape>(shape));
}

void CMainWnd::UpdateNow() {
    viewport()->update();
}

// The left button goes to the controller in layout points. The right one keeps its pixel, which
// the menu needs for its place on the screen.
void CMainWnd::mousePressEvent(QMouseEvent* event) {
    QRVRunOutermost(
        "CMainWnd::mousePressEvent()",
        [this, event] {
            const QPoint pixel = event->position().toPoint();
            if (event->button() == Qt::LeftButton)
                m_editor->Press(ToLayout(pixel));
            else if (event->button() == Qt::RightButton)
                OnRButtonDown(pixel);
        },
        ReportTo("The template window"));
    event->accept();
}

void CMainWnd::mouseMoveEvent(QMouseEvent* event) {
    QRVRunOutermost(
        "CMainWnd::mouseMoveEvent()",
        [this, event] { m_editor->Move(ToLayout(event->position().toPoint()), VisibleLimit()); },
        ReportTo("The template window"));
    event->accept();
}

void CMainWnd::mouseReleaseEvent(QMouseEvent* event) {
    QRVRunOutermost(
        "CMainWnd::mouseReleaseEvent()",
        [this, event] {
            if (event->button() == Qt::LeftButton)
                m_editor->Release(ToLayout(event->position().toPoint()));
        },
        ReportTo("The template window"));
    event->accept();
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so the selection
// is the one the first click made.
void CMainWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    QRVRunOutermost(
        "CMainWnd::mouseDoubleClickEvent()",
        [this, event] {
            if (event->button() == Qt::LeftButton && m_editor->IsInputEnabled())
                OpenProperties(m_editor->GetPropertiesObject(ToLayout(event->position().toPoint())));
        },
        ReportTo("The template window"));
    event->accept();
}

void CMainWnd::keyPressEvent(QKeyEvent* event) {
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // With nothing selected the arrow keys go to the base class, which scrolls the view through
    // the bars' actions.
    if (m_editor->GetSelection().empty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    QRVRunOutermost(
        "CMainWnd::keyPressEvent()", [this, dx, dy] { m_editor->Nudge(dx, dy); },
        ReportTo("The template window"));
    event->accept();
}

// Builds the menu afresh from the controller's items, so it matches the selection and clipboard of
// the moment. The picture list is declared before the menu and so outlives it. The chosen command
// runs after the menu has closed; 0 means nothing was chosen.
void CMainWnd::OnRButtonDown(const QPoint& pixel) {
    QRV_TRY {
        if (!m_editor->CanShowMenu())
            return;
        CQRVImageList pictures;
        pictures.Add(QImage(QStringLiteral(":/PNG/1064.png")), RGB(255, 0, 255));
        CQRVMenu menu;
        menu.CreatePopupMenu();
        for (const CEditorController::SMenuItem& item : m_editor->MenuItems()) {
            if (item.command == 0) {
                menu.AppendItem(QString(), MF_SEPARATOR, 0);
                continue;
            }
            const QString text = ToQString(CProgramContext::Translate(item.key.c_str()));
            const DWORD flags = item.enabled ? MF_STRING : MF_GRAYED;
            if (item.picture >= 0)
                menu.AppendItem(text, flags, item.command, &pictures, item.picture);
            else
                menu.AppendItem(text, flags, item.command);
            // The item just added is the last one, hence the count less one.
            if (item.isDefault)
                menu.GetPopup()->setDefaultAction(menu.GetItemAction(menu.GetItemCount() - 1));
        }
        DWORD command = 0;
        if (m_menuWatcher) {
            command = m_menuWatcher(*menu.GetPopup());
        } else {
            // Centred on the pointer, as the console's context menus open.
            const QPoint global = viewport()->mapToGlobal(pixel);
            // Half the menu's width is taken off the pointer's x: a menu 180 wide opened at 500
            // starts at 410.
            const int half = menu.GetPopup()->sizeHint().width() / 2;
            command = menu.TrackPopupMenu(QPoint(global.x() - half, global.y()));
        }
        if (command != 0)
            OnCommand(command);
    }
    QRV_CATCH("CMainWnd::OnRButtonDown()")
}

// The commands work on the controller's present selection and clipboard. Properties needs exactly
// one selected object, and an unknown command is ignored.
void CMainWnd::OnCommand(DWORD command) {
    QRV_TRY {
        switch (command) {
            case CEditorController::kCommandCreateChild:
                m_editor->CreateLinkedCopies();
                break;
            case CEditorController::kCommandBringToFront:
                m_editor->BringToFront();
                break;
            case CEditorController::kCommandSendToBack:
                m_editor->SendToBack();
                break;
            case CEditorController::kCommandProperties:
                OnProperties();
                break;
            case CEditorController::kCommandDeselect:
                m_editor->RemoveAllSelItems();
                break;
            case CEditorController::kCommandCut:
                m_editor->Cut();
                break;
            case CEditorController::kCommandPaste:
                m_editor->Paste();
                break;
            case CEditorController::kCommandDelete:
                m_editor->DeleteSelected();
                break;
            case CEditorController::kCommandCopy:
                m_editor->Copy();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CMainWnd::OnCommand()")
}

// A watcher stands in for the modal loop. It has to accept or reject the dialog itself, because
// the result is read as soon as it returns.
int CMainWnd::RunDialog(QDialog& dialog) {
    if (m_dialogWatcher) {
        m_dialogWatcher(dialog);
        return dialog.result();
    }
    return dialog.exec();
}

void CMainWnd::OnProperties() {
    QRV_TRY {
        OpenProperties(m_editor->GetSingleSelection());
    }
    QRV_CATCH("CMainWnd::OnProperties()")
}

// Opens the dialog that fits the object's type, with the object's controls disabled meanwhile. The
// casts rely on GetType() naming the object's real class. A lap chart or starting grid whose
// dialog was accepted also needs its data assigned again, which `bound` records; for the other
// types the dialog's result is not used here.
void CMainWnd::OpenProperties(CDrawObject* object) {
    QRV_TRY {
        if (object == nullptr)
            return;
        object->DisableControls();
        bool bound = false;
        switch (object->GetType()) {
            case CDrawObject::kTypeText: {
                CTextPage dialog(nullptr);
                dialog.Initialize(m_client, m_look, this, static_cast<CText*>(object));
                RunDialog(dialog);
                break;
            }
            case CDrawObject::kTypePicture: {
                CPicturePropDlg dialog(nullptr);
                dialog.Initialize(m_client, m_look, this, static_cast<CPicture*>(object));
                RunDialog(dialog);
                break;
            }
            case CDrawObject::kTypeLine: {
                CLinePropDlg dialog(nullptr);
                dialog.Initialize(m_client, m_look, static_cast<CLine*>(object));
                RunDialog(dialog);
                break;
            }
            case CDrawObject::kTypeTable: {
                CTableProperties dialog(nullptr);
                dialog.Initialize(m_client, static_cast<CTable*>(object), m_look);
                RunDialog(dialog);
                break;
            }
            case CDrawObject::kTypeLapchart: {
                CLapchartProperties dialog(nullptr);
                dialog.Initialize(m_client, m_look, object);
                bound = RunDialog(dialog) == QDialog::Accepted;
                break;
            }
            case CDrawObject::kTypeStartingGrid: {
                CStartingGridPropertiesDialog dialog(nullptr);
                dialog.Initialize(m_client, m_look, static_cast<CStartingGrid*>(object));
                bound = RunDialog(dialog) == QDialog::Accepted;
                break;
            }
            default:
                break;
        }
        if (bound) {
            m_editor->SetModified(true);
            // No run chosen: the printed run, not an empty chart or grid until the next load.
            if (m_workspace != nullptr)
                m_workspace->AssignParameters();
            // Comes after the parameters are assigned, since the new data may change how many
            // pages the objects need.
            CheckPages();
        }
        object->EnableControls();
        object->InvalidateObject();
        viewport()->repaint();
    }
    QRV_CATCH("CMainWnd::OpenProperties()")
}
