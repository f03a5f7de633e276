/*
 * Turns presses, moves and commands from the editor window into changes to the current page's
 * objects, and asks the host to repaint what changed. A move over a selected object records the
 * grabbed handle in the page; a press then picks, creates or opens something, later moves drag,
 * resize or draw a selection band, and the release ends the gesture. These steps share the
 * selection, the last pointer position and the band's anchor, so they rely on arriving in that
 * order. Selection entries are plain pointers to objects owned elsewhere, while the clipboard owns
 * its objects.
 */
#include "console/print/editor/EditorController.h"

#include <QtCore/Qt>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>

#include "console/print/layout/DrawObject.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/TableEditRules.h"
#include "kernel/QRVException.h"

namespace {

// One past the last column, unlike QRect::right(): for x 0 and width 10 this gives 10, not 9. The
// edge arithmetic below counts on it.
int Right(const QRect& r) {
    return r.x() + r.width();
}
int Bottom(const QRect& r) {
    return r.y() + r.height();
}
// Left and top edges belong to the rectangle, right and bottom do not, so a point on the border of
// two touching rectangles lies in just one of them.
bool Inside(const QRect& r, QPoint p) {
    return r.x() <= p.x() && p.x() < Right(r) && r.y() <= p.y() && p.y() < Bottom(r);
}
int Centre(const QRect& r) {
    return (r.y() + Bottom(r)) / 2;
}
// The smallest rectangle holding both (edges); an empty one adds nothing.
QRect Join(const QRect& a, const QRect& b) {
    // Without these two exits a default rectangle at 0,0 would pull the union to the origin.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    int left = std::min(a.x(), b.x());
    int top = std::min(a.y(), b.y());
    return QRect(left, top, std::max(Right(a), Right(b)) - left, std::max(Bottom(a), Bottom(b)) - top);
}
// The repaint area of an object with its handles, 2 more on every side.
QRect Area(const CDrawObject& object) {
    return object.GetInvalidateRect().adjusted(-2, -2, 2, 2);
}

}  // namespace

// The host is kept by reference and must outlive the controller.
CEditorController::CEditorController(CEditorHost& host) : m_host(host) {}

CEditorController::~CEditorController() = default;

// Rounds each coordinate to the nearest grid line, half a step going up: with a grid of 10, 14
// becomes 10 and 15 becomes 20. A grid of zero or less leaves the point as it is, which also keeps
// the remainder below from dividing by zero.
QPoint CEditorController::Snap(QPoint point, bool on, int grid) {
    if (!on || grid <= 0)
        return point;
    auto snap = [grid](int c) {
        int rest = c % grid;
        return rest < grid / 2 ? c - rest : c - rest + grid;
    };
    return QPoint(snap(point.x()), snap(point.y()));
}

// The differences are signed, so this really asks whether y lies above the midpoint of the two
// centres. With centres 50 and 950, 499 gives -451 < -449 and picks the header; 500 gives a tie
// and picks the footer.
bool CEditorController::NearerHeader(int y, const QRect& header, const QRect& footer) {
    return y - Centre(footer) < Centre(header) - y;
}

// Shifts only left and up, by the amount the rectangle passes the band's right or bottom edge: a
// right edge of 220 in a band ending at 200 gives -20. A rectangle within both edges gets a zero
// shift.
QPoint CEditorController::PasteShift(const QRect& resized, const QRect& band) {
    QPoint shift;
    if (Right(resized) > Right(band))
        shift.setX(Right(band) - Right(resized));
    if (Bottom(resized) > Bottom(band))
        shift.setY(Bottom(band) - Bottom(resized));
    return shift;
}

// For callers that already fetched the bands; the overload below asks the host for them on each
// call.
bool CEditorController::InBand(QPoint point, const QRect& header, const QRect& footer) const {
    return Inside(header, point) || Inside(footer, point);
}

bool CEditorController::InBand(QPoint point) const {
    QRect header;
    QRect footer;
    m_host.GetBands(header, footer);
    return InBand(point, header, footer);
}

// Only marks the area as stale. Callers that move or resize an object call this before and after
// the change, so that both the old place and the new one are redrawn.
void CEditorController::Repaint(CDrawObject* object, bool erase) {
    m_host.Invalidate(Area(*object), erase);
}

bool CEditorController::IsSelected(const CDrawObject* object) const {
    return std::find(m_selection.begin(), m_selection.end(), object) != m_selection.end();
}

// Null both for an empty selection and for several objects.
CDrawObject* CEditorController::GetSingleSelection() const {
    return m_selection.size() == 1 ? m_selection.front() : nullptr;
}

CDrawObject* CEditorController::GetPropertiesObject(QPoint point) {
    QRV_TRY {
        CResultScreen* page = m_host.CurrentPage();
        if (page == nullptr)
            return nullptr;
        for (CDrawObject* object = page->GetHead(); object != nullptr; object = page->GetNext()) {
            // The box is refreshed before the hit test, which would otherwise use the object's
            // earlier position.
            object->UpdateRect();
            if (!Inside(object->GetBox(), point))
                continue;
            // The press before a double click selects only header objects inside the bands; the
            // report's own chart and grid, in the page's body, are reached here.
            const int type = object->GetType();
            // Only the first object under the point counts. If it is of another type, or already
            // selected, the search ends and the single selection decides.
            if ((type == CDrawObject::kTypeLapchart || type == CDrawObject::kTypeStartingGrid) &&
                !IsSelected(object))
                return object;
            break;
        }
        return GetSingleSelection();
    }
    QRV_CATCH("CEditorController::GetPropertiesObject()")
}

// Refuses null, duplicates and objects outside the header section without telling the caller, so
// the selection can still be empty after a call.
void CEditorController::AddToSelItems(CDrawObject* object) {
    QRV_TRY {
        if (object == nullptr || IsSelected(object) || object->GetSection() != CDrawObject::kSectionHeader)
            return;
        object->SelectToggle(1);
        m_selection.push_back(object);
        object->EnableControls();
    }
    QRV_CATCH("CEditorController::AddToSelItems()")
}

// The member is emptied before the objects are touched, so calls made from the loop already see an
// empty selection.
void CEditorController::RemoveAllSelItems() {
    QRV_TRY {
        std::vector<CDrawObject*> selection;
        selection.swap(m_selection);
        for (CDrawObject* object : selection) {
            object->SelectToggle(0);
            m_host.Invalidate(object->GetRect().adjusted(-2, -2, 2, 2), true);
        }
        m_host.UpdateNow();
    }
    QRV_CATCH("CEditorController::RemoveAllSelItems()")
}

// Must run before an object is destroyed: the selection and the table in edit are plain pointers
// and would dangle.
void CEditorController::Forget(CDrawObject* object) {
    std::erase(m_selection, object);
    if (m_tableInEdit == object)
        m_tableInEdit = nullptr;
}

// The table is recorded only if the host really opened the column editor; otherwise the next press
// would be spent on closing an editor that is not there.
void CEditorController::EditTheTable(CTable* table) {
    QRV_TRY {
        if (table == nullptr)
            return;
        RemoveAllSelItems();
        table->DisableControls();
        if (m_host.OpenColumnEditor(table))
            m_tableInEdit = table;
    }
    QRV_CATCH("CEditorController::EditTheTable()")
}

// Invalidates the old and the new band together, so the previous outline disappears as the new one
// is drawn. An empty rectangle removes the band.
void CEditorController::UpdateSelectionRect(const QRect& band) {
    m_host.Invalidate(Join(m_band, band), false);
    m_band = band;
}

void CEditorController::Press(QPoint point) {
    QRV_TRY {
        if (m_tableInEdit != nullptr) {
            // The press only closes the column editor.
            CTable* table = m_tableInEdit;
            // Cleared before the host call, so that code reached from there no longer finds a
            // table in edit.
            m_tableInEdit = nullptr;
            m_host.CloseColumnEditor(table);
            return;
        }
        CResultScreen* page = m_host.CurrentPage();
        if (!m_inputEnabled || page == nullptr)
            return;
        m_buttonDown = true;
        page->SetLeftButton(1);
        QPoint p = m_tool > 1 ? Snap(point, m_snap, m_grid) : point;
        bool keep = false;
        if (m_tool == kToolSelect) {
            for (CDrawObject* object = page->GetHead(); object != nullptr; object = page->GetNext()) {
                object->UpdateRect();
                if (!Inside(object->GetBox(), p))
                    continue;
                // A press on an object already selected leaves the selection alone, which is what
                // allows several objects to be dragged together.
                if (!object->IsSelected()) {
                    // An unselected table is not selected by a press; its column editor opens
                    // instead.
                    if (object->GetType() == CDrawObject::kTypeTable) {
                        EditTheTable(static_cast<CTable*>(object));
                        m_modified = true;
                        return;
                    }
                    if (!InBand(p)) {
                        // The button state is taken back, or the following moves would be treated
                        // as a drag.
                        m_buttonDown = false;
                        page->SetLeftButton(0);
                        return;
                    }
                    RemoveAllSelItems();
                    AddToSelItems(object);
                }
                Repaint(object);
                keep = true;
                break;
            }
        } else if (m_tool >= 2 && m_tool != 6 && m_tool != 7) {
            // Leaving here skips the tool reset further down, so the chosen tool stays active for
            // another try inside a band.
            if (!InBand(p)) {
                m_buttonDown = false;
                page->SetLeftButton(0);
                return;
            }
            // The page creates the object, then gives up ownership through RemoveItem and the host
            // takes it over. The selection keeps the same pointer across that transfer.
            if (CDrawObject* made = page->NewItem(m_tool, p)) {
                RemoveAllSelItems();
                AddToSelItems(made);
                Repaint(made);
                keep = true;
                m_host.AddSharedObject(page->RemoveItem(made));
            }
        }
        m_modified = true;
        m_tool = kToolSelect;
        m_host.ToolReset();
        if (page->IsCreating() || m_moving)
            keep = true;
        if (!keep) {
            // Nothing was hit, created or being resized: a press on empty space clears the
            // selection.
            RemoveAllSelItems();
            m_host.InvalidateAll();
            m_host.UpdateNow();
        }
        // A band drag starts where the press left an empty selection.
        if (m_selection.empty())
            m_anchor = p;
    }
    QRV_CATCH("CEditorController::Press()")
}

void CEditorController::Move(QPoint point, QPoint visibleLimit) {
    QRV_TRY {
        CResultScreen* page = m_host.CurrentPage();
        if (!m_inputEnabled || page == nullptr || point == m_last)
            return;
        QPoint p(std::clamp(point.x(), 0, std::max(0, visibleLimit.x())),
                 std::clamp(point.y(), 0, std::max(0, visibleLimit.y())));
        m_host.SetCursorShape(page->GetResizeCursor());
        if (!m_editMode)
            return;
        if (!InBand(p)) {
            // Outside the bands only a move already under way continues; hovering, resizing and
            // band drawing stop.
            m_host.SetCursorShape(Qt::ArrowCursor);
            if (!m_moving)
                return;
        }
        if (page->IsCreating() && m_buttonDown && m_selection.size() == 1) {
            // Comes before the snapping and Hover below, so a resize keeps the handle it started
            // with instead of testing for a new one at every move.
            ResizeSelected(p);
            m_last = p;
            return;
        }
        p = Snap(p, m_snap, m_grid);
        if (m_tool == kToolSelect && !m_moving && Hover(p)) {
            // Hover used this move for a table's own lines, so it must not also drag the
            // selection. The position is still stored, since the next drag distance is measured
            // from it.
            m_last = p;
            return;
        }
        if (m_tool == kToolSelect && !m_selection.empty() && !page->IsCreating() && m_buttonDown)
            MoveSelection(p);
        else if (m_tool == kToolSelect && m_buttonDown && m_selection.empty()) {
            QRect header;
            QRect footer;
            m_host.GetBands(header, footer);
            QRect band;
            if (InBand(m_anchor, header, footer)) {
                // Minimum and absolute difference allow dragging in any direction: anchor 100,80
                // and pointer 60,120 give a band at 60,80 of 40 by 40. An anchor outside the bands
                // leaves the rectangle empty.
                band = QRect(QPoint(std::min(m_anchor.x(), p.x()), std::min(m_anchor.y(), p.y())),
                             QSize(std::abs(p.x() - m_anchor.x()), std::abs(p.y() - m_anchor.y())));
            }
            UpdateSelectionRect(band);
        }
        m_last = p;
    }
    QRV_CATCH("CEditorController::Move()")
}

// Needs a current page and a non-empty selection; Move checks both. The point is snapped here
// because Move calls this before its own snapping.
void CEditorController::ResizeSelected(QPoint point) {
    CResultScreen* page = m_host.CurrentPage();
    CDrawObject* object = m_selection.front();
    Repaint(object);
    // A one-pixel image supplies a painter for Resize to work with; nothing drawn on it reaches
    // the window.
    QImage measuring(1, 1, QImage::Format_RGB32);
    QPainter dc(&measuring);
    object->Resize(Snap(point, m_snap, m_grid), &dc, static_cast<DWORD>(page->GetResizeHandle()));
    Repaint(object);
    m_host.UpdateNow();
}

// Returns true only when a selected table has used the move itself. With one object selected it
// also stores the handle under the pointer in the page, before any press, and Press and Move later
// read that state to tell a resize from a drag.
bool CEditorController::Hover(QPoint p) {
    CResultScreen* page = m_host.CurrentPage();
    if (m_selection.size() == 1) {
        CDrawObject* object = m_selection.front();
        int handle = object->IsResizeable(p);
        page->SetResizeHandle(handle);
        const bool grabbed = handle != CDrawObject::kHandleNone && handle != CDrawObject::kHandleMove;
        // A real resize handle sets the creating flag; the move handle and no handle clear it. The
        // flag sends the next move with the button down to ResizeSelected.
        page->SetCreating(grabbed ? 1 : 0);
        if (grabbed || object->GetType() != CDrawObject::kTypeTable)
            return false;
        // A table's own lines and borders are dragged here; its controls follow the column under
        // the pointer.
        auto* table = static_cast<CTable*>(object);
        // While dragging, the table's old area is marked before its lines change.
        if (m_buttonDown)
            Repaint(table);
        QImage measuring(1, 1, QImage::Format_RGB32);
        QPainter dc(&measuring);
        const int cursor = table->ResizeBaseTableAttributes(p, &dc, m_buttonDown ? 1 : 0);
        table->UpdateLinkedCopies();
        m_host.SetCursorShape(tableedit::CursorShape(cursor));
        if (table->NeedsUpdate(p))
            Repaint(table);
        return cursor != tableedit::kCursorMove;
    }
    // With several objects the search stops at the first one that reports the move handle. The
    // creating flag is not set here, so hovering over a group does not start a resize.
    if (m_selection.size() > 1) {
        for (CDrawObject* object : m_selection) {
            page->SetResizeHandle(object->IsResizeable(p));
            if (page->GetResizeHandle() == CDrawObject::kHandleMove)
                break;
        }
    }
    return false;
}

void CEditorController::MoveSelection(QPoint p) {
    m_moving = true;
    QRect header;
    QRect footer;
    m_host.GetBands(header, footer);
    // Must stay a reference to one of the two locals: the address comparison further down uses it
    // to tell which band was chosen.
    const QRect& band = p.y() - Centre(footer) < Centre(header) - p.y() ? header : footer;
    QRect first;
    QRect second;
    for (CDrawObject* object : m_selection) {
        // Objects that do not touch the chosen band keep their place in this step, and so do
        // tables.
        if (!object->GetRect().intersects(band) || object->GetType() == CDrawObject::kTypeTable)
            continue;
        QPoint to = QPoint(object->GetLeft(), object->GetTop()) + (p - m_last);
        // If the previous pointer position was above or below the band, the vertical position is
        // kept; the next test does the same for left and right. Objects thus do not travel along
        // while the pointer is beyond the band.
        if (m_last.y() < band.y() || m_last.y() > Bottom(band))
            to.setY(object->GetTop());
        if (m_last.x() < band.x() || m_last.x() > Right(band))
            to.setX(object->GetLeft());
        Repaint(object);
        object->PlaceAt(to);
        Repaint(object);
        first = Join(first, object->GetBox());
        second = Join(second, object->GetBox());
    }
    first = Join(first, header);
    second = Join(second, footer);
    // Joining with a band changes nothing when the boxes lie inside it, so equality means they
    // fit. Only boxes that fit neither band are corrected. If no object was moved, both unions
    // equal their bands and this is skipped.
    if (first != header && second != footer) {
        // The moved objects stick out of their band: all of them come back inside it.
        const QRect& united = &band == &header ? first : second;
        int dx = 0;
        int dy = 0;
        if (united.y() < band.y())
            dy = band.y() - united.y();
        if (Bottom(united) > Bottom(band))
            dy = Bottom(band) - Bottom(united);
        // The union includes the band, so an edge differs only where something sticks out: a union
        // ending at 815 in a band ending at 800 gives -15. One common shift keeps the distances
        // between the objects.
        if (Right(united) > Right(band))
            dx = Right(band) - Right(united);
        if (united.x() < band.x())
            dx = band.x() - united.x();
        for (CDrawObject* object : m_selection) {
            QRect box = object->GetBox();
            // A box larger than the band could not fit after any shift, so its size is capped
            // first.
            box.setHeight(std::min(box.height(), band.height()));
            box.setWidth(std::min(box.width(), band.width()));
            Repaint(object);
            object->SetBox(box.translated(dx, dy));
            object->UpdateRect();
            Repaint(object);
        }
    }
    m_host.UpdateNow();
}

void CEditorController::Release(QPoint point) {
    QRV_TRY {
        CResultScreen* page = m_host.CurrentPage();
        if (page == nullptr)
            return;
        m_buttonDown = false;
        page->SetLeftButton(0);
        page->SetCreating(0);
        page->SetResizeHandle(CDrawObject::kHandleNone);
        if (!m_band.isEmpty() && !m_moving) {
            QRect header;
            QRect footer;
            m_host.GetBands(header, footer);
            // The band counts only if it began and ended inside a band of the page and is not too
            // tall.
            if (!InBand(m_anchor, header, footer) || !InBand(point, header, footer) ||
                m_band.height() > kMaximumBandHeight) {
                // A discarded band changes nothing else: the anchor stays, no page check.
                UpdateSelectionRect(QRect());
                return;
            }
            SelectInBand();
        }
        m_anchor = point;
        UpdateSelectionRect(QRect());
        m_moving = false;
        m_host.CheckPages();
    }
    QRV_CATCH("CEditorController::Release()")
}

void CEditorController::SelectInBand() {
    CResultScreen* page = m_host.CurrentPage();
    // Only the list is emptied; the objects keep their own selected flags. The loop then brings
    // both together: touched objects are added again, the others are switched off.
    m_selection.clear();
    for (CDrawObject* object = page->GetHead(); object != nullptr; object = page->GetNext()) {
        // Partial overlap is enough to select an object.
        if (object->GetBox().intersects(m_band)) {
            const bool was = object->IsSelected();
            AddToSelItems(object);
            // Objects that were selected before look the same and need no repaint.
            if (!was)
                Repaint(object);
        } else if (object->IsSelected()) {
            object->SelectToggle(0);
            Repaint(object, true);
        }
    }
}

// Moves by the exact distance given, without snapping to the grid.
void CEditorController::Nudge(int dx, int dy) {
    QRV_TRY {
        if (!m_inputEnabled)
            return;
        for (CDrawObject* object : m_selection) {
            Repaint(object);
            object->PlaceAt(QPoint(object->GetLeft() + dx, object->GetTop() + dy));
            object->UpdateRect();
            Repaint(object);
        }
    }
    QRV_CATCH("CEditorController::Nudge()")
}

void CEditorController::ClearClipboard() {
    // The clipboard owns its objects, so this destroys them.
    m_clipboard.clear();
}

void CEditorController::Copy() {
    QRV_TRY {
        CResultScreen* page = m_host.CurrentPage();
        if (m_selection.empty() || page == nullptr)
            return;
        ClearClipboard();
        for (CDrawObject* object : m_selection) {
            // An object whose Copy returns null is left out of the clipboard. Section and page
            // number are set explicitly because Paste reads them from the clipboard object.
            if (std::unique_ptr<CDrawObject> copy = object->Copy()) {
                copy->SetSection(object->GetSection());
                copy->SetPageNumber(object->GetPageNumber());
                m_clipboard.push_back(std::move(copy));
            }
        }
        page->SetResizeHandle(CDrawObject::kHandleNone);
        m_host.UpdateNow();
    }
    QRV_CATCH("CEditorController::Copy()")
}

void CEditorController::Cut() {
    QRV_TRY {
        CResultScreen* page = m_host.CurrentPage();
        if (m_selection.empty() || page == nullptr)
            return;
        ClearClipboard();
        std::vector<CDrawObject*> selection;
        selection.swap(m_selection);
        for (CDrawObject* object : selection) {
            // The object itself moves to the clipboard, not a copy of it. If the page does not
            // hand it over, there is nothing to store.
            std::unique_ptr<CDrawObject> taken = page->RemoveItem(object);
            if (taken == nullptr)
                continue;
            m_host.Invalidate(Area(*taken), true);
            // Deselected and without controls, since it now lives off the page.
            taken->SelectToggle(0);
            taken->DisableControls();
            m_clipboard.push_back(std::move(taken));
        }
        page->SetResizeHandle(CDrawObject::kHandleNone);
        m_host.UpdateNow();
        m_host.SetCursorShape(Qt::ArrowCursor);
        m_host.CheckPages();
    }
    QRV_CATCH("CEditorController::Cut()")
}

void CEditorController::Paste() {
    QRV_TRY {
        CResultScreen* page = m_host.CurrentPage();
        if (m_clipboard.empty() || page == nullptr)
            return;
        RemoveAllSelItems();
        QRect header;
        QRect footer;
        m_host.GetBands(header, footer);
        bool first = true;
        QPoint offset;
        for (auto it = m_clipboard.rbegin(); it != m_clipboard.rend(); ++it) {
            // The clipboard object stays where it is and a fresh copy goes on the page, so the
            // same content can be pasted repeatedly.
            CDrawObject& source = **it;
            std::unique_ptr<CDrawObject> copy = source.Copy();
            if (copy == nullptr)
                continue;
            // A pasted object belongs to the template its original came from, so that it can
            // be selected, moved and deleted like that one.
            copy->SetSection(source.GetSection());
            // Taken before the move below, which leaves the smart pointer empty.
            CDrawObject* made = copy.get();
            m_host.AddSharedObject(std::move(copy));
            made->SetPageNumber(source.GetPageNumber());
            if (first) {
                // The first object handled lands on the last pointer position and the rest use the
                // same offset, keeping the arrangement. With sources at 130,60 and 100,40 and the
                // pointer at 300,200, the offset is 170,140 and the second lands at 270,180.
                offset = m_last - QPoint(source.GetLeft(), source.GetTop());
                first = false;
            }
            made->PlaceAt(QPoint(source.GetLeft(), source.GetTop()) + offset);
            AddToSelItems(made);
            const int centre = made->GetTop() + made->GetHeight() / 2;
            const QRect& band = centre - Centre(footer) < Centre(header) - centre ? header : footer;
            QRect box = made->GetBox();
            // Pulls the lower right corner back into the nearer band: in a band ending at 800 it
            // goes to 799 at most. There is no painter here, unlike in ResizeSelected.
            made->Resize(
                QPoint(std::min(Right(band) - 1, Right(box)), std::min(Bottom(band) - 1, Bottom(box))),
                nullptr, 0);
            // Handles a box that still passes the band's edge after the resize, by moving it
            // instead.
            QPoint shift = PasteShift(made->GetBox(), band);
            made->PlaceAt(QPoint(made->GetLeft(), made->GetTop()) + shift);
            made->UpdateRect();
            Repaint(made);
        }
        m_host.UpdateNow();
        m_host.CheckPages();
    }
    QRV_CATCH("CEditorController::Paste()")
}

void CEditorController::DeleteSelected() {
    QRV_TRY {
        // Each object's own deletion ends in the window's RemoveObject, which takes it out of the
        // selection: walk a copy.
        std::vector<CDrawObject*> selection = m_selection;
        for (CDrawObject* object : selection)
            object->DeleteThis();
    }
    QRV_CATCH("CEditorController::DeleteSelected()")
}

void CEditorController::BringToFront() {
    QRV_TRY {
        CResultScreen* page = m_host.CurrentPage();
        if (m_selection.empty() || page == nullptr)
            return;
        for (auto it = m_selection.rbegin(); it != m_selection.rend(); ++it) {
            page->BringToFront(*it);
            Repaint(*it);
        }
    }
    QRV_CATCH("CEditorController::BringToFront()")
}

void CEditorController::SendToBack() {
    QRV_TRY {
        CResultScreen* page = m_host.CurrentPage();
        if (m_selection.empty() || page == nullptr)
            return;
        for (CDrawObject* object : m_selection) {
            page->SendToBack(object);
            Repaint(object);
        }
    }
    QRV_CATCH("CEditorController::SendToBack()")
}

void CEditorController::CreateLinkedCopies() {
    QRV_TRY {
        if (m_selection.empty() || m_host.CurrentPage() == nullptr)
            return;
        std::vector<CDrawObject*> selection = m_selection;
        for (CDrawObject* object : selection) {
            if (CDrawObject* copy = m_host.MakeLinkedCopy(
                    object, QPoint(object->GetLeft() + object->GetWidth(), object->GetTop())))
                Repaint(copy);
        }
        m_host.UpdateNow();
    }
    QRV_CATCH("CEditorController::CreateLinkedCopies()")
}

// No menu while the button is held, as it would interrupt a drag.
bool CEditorController::CanShowMenu() {
    return m_inputEnabled && m_host.CurrentPage() != nullptr && !m_buttonDown;
}

// The list depends on the selection: one linked copy of a table or grid reduces it to Delete
// alone. One plain object with an empty clipboard gives ten entries, two of them blank, with Paste
// disabled; a table or grid that is no copy adds an eleventh.
std::vector<CEditorController::SMenuItem> CEditorController::MenuItems() const {
    bool tableOrGrid = false;
    bool linkedCopy = false;
    for (CDrawObject* object : m_selection) {
        if (object->GetType() != CDrawObject::kTypeTable &&
            object->GetType() != CDrawObject::kTypeStartingGrid)
            continue;
        tableOrGrid = true;
        // One linked copy settles the outcome for the whole selection, so the search can stop.
        if (object->IsCopy()) {
            linkedCopy = true;
            break;
        }
    }
    const bool any = !m_selection.empty();
    std::vector<SMenuItem> items;
    auto item = [&items](DWORD command, const char* key, bool enabled) {
        SMenuItem entry;
        entry.command = command;
        entry.key = key;
        entry.enabled = enabled;
        items.push_back(entry);
    };
    if (!linkedCopy) {
        item(kCommandCut, "lgMenu_Cut", any);
        item(kCommandCopy, "lgMenu_Copy", any);
        if (tableOrGrid)
            item(kCommandCreateChild, "lgMenu_Copy_As_Child", true);
        // Depends on the clipboard, not on the selection.
        item(kCommandPaste, "lgMenu_Paste", !m_clipboard.empty());
    }
    item(kCommandDelete, "lgMenu_Delete", any);
    // Applies to the entry added last, so it must directly follow the Delete line; the default
    // mark on Properties works the same way.
    items.back().picture = kDeletePicture;
    if (!linkedCopy) {
        // A default-constructed entry, without command or key, stands between two groups.
        items.push_back(SMenuItem{});
        item(kCommandBringToFront, "lgMenu_Bring_to_Front", any);
        item(kCommandSendToBack, "lgMenu_Send_To_Back", any);
        items.push_back(SMenuItem{});
        item(kCommandDeselect, "lgMenu_Deselect", any);
        item(kCommandProperties, "lgMenu_Properties", m_selection.size() == 1);
        items.back().isDefault = true;
    }
    return items;
}
