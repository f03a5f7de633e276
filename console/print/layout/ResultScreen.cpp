/*
 * Keeps one template page as a list of owned objects whose head is the front-most, next to a lent
 * list of shared objects that may be absent. NewItem, AddItem and reading a page record all push
 * at the head, while drawing and saving run from the tail, which keeps the stacking the same on
 * the canvas and in the file. GetHead and GetNext share one cursor kept in the page, so only one
 * walk can be under way at a time. Any operation that erases an object the cursor may stand on
 * also drops the cursor. The page number is drawn last and placed from the boxes of the objects.
 */
#include "console/print/layout/ResultScreen.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <stdexcept>

#include "common/ProgramContext.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/DrawObjectServices.h"
#include "console/print/layout/FancyBorder.h"
#include "console/print/layout/LayoutObjects.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/text/TLTextServices.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "kernel/QRVException.h"

namespace {

// The page number's font: Arial 8 points on the screen.
constexpr int kPageFontHeight = -11;
// Template versions from which the page record carries the enabled flag, and screen values A to C.
constexpr DWORD kEnabledFrom = 1;
constexpr DWORD kValuesFrom = 2;
// Each stored object record is at least its common record: seven 4-byte ints.
constexpr DWORD kObjectRecordMinimum = 7 * 4;

}  // namespace

// The bands are computed here already, so that they can be asked for before the first Draw.
CResultScreen::CResultScreen(CRMComm* context, CDrawObjectServices* window, CQRVInterface* look,
                             const CPaper* paper)
    : m_context(context),
      m_window(window),
      m_look(look),
      m_paper(paper),
      m_pageFont(SLogFont::Arial(kPageFontHeight, SLogFont::kWeightNormal)),
      m_border(std::make_unique<CFancyBorder>()) {
    ComputeBands();
}

// The objects were handed the raw pointer of m_border. Members are destroyed in reverse order of
// declaration, which would free the border before the list, so the list is emptied here first.
CResultScreen::~CResultScreen() {
    m_objects.clear();
}

// Works from the paper's current offset and size, or A4 portrait without a paper. For a paper 1000
// units high at y 20 the footer starts at 20 + 1000 - 70 = 950. On portrait it ends at 1020, the
// paper's bottom edge; on landscape its 75 units reach 1025.
void CResultScreen::ComputeBands() {
    QPoint offset(100, 20);
    QSize size(CPaper::ToLayoutUnits(210), CPaper::ToLayoutUnits(297));
    bool landscape = false;
    if (m_paper != nullptr) {
        offset = m_paper->GetOffSet();
        size = m_paper->GetScreenSize();
        landscape = m_paper->GetOrientation() == CPaper::kLandscape;
    }
    m_headerBand = QRect(offset.x(), offset.y(), size.width(), kHeaderBandHeight);
    m_footerBand = QRect(offset.x(), offset.y() + size.height() - kFooterBandRise, size.width(),
                         landscape ? kHeaderBandHeight : kFooterBandRise);
}

void CResultScreen::SetConnectionDefaults(DWORD first, DWORD second, DWORD third, int fourth) {
    m_defaults[0] = first;
    m_defaults[1] = second;
    m_defaults[2] = third;
    m_fourthDefault = fourth;
}

// The bands are recomputed on each call, so a change of paper shows at the next drawing without
// any notice to the page. The band outlines are an editing aid and are left out when printing.
void CResultScreen::Draw(QPainter* dc, const QRect& /*area*/, int /*unused*/) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        ComputeBands();
        bool printing = CQRVBufferDC::IsPrinting(*dc);
        if (!printing && m_window != nullptr && m_window->IsOutliningBands()) {
            // Save and restore keep the dashed pen from reaching the objects drawn next.
            dc->save();
            dc->setPen(QPen(Qt::black, 0, Qt::DashLine));
            // QPainter's drawRect outlines one unit more than the width and height it is given;
            // the - 1 keeps the frame inside the band.
            for (const QRect& band : {m_headerBand, m_footerBand})
                dc->drawRect(band.x(), band.y(), band.width() - 1, band.height() - 1);
            dc->restore();
        }
        if (m_shared != nullptr) {
            // Reverse iteration paints the back-most object first, so that the head of the list
            // ends up on top.
            for (auto it = m_shared->rbegin(); it != m_shared->rend(); ++it)
                (*it)->Draw(dc, m_leftButton, m_pageNumber);
        }
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
            (*it)->Draw(dc, m_leftButton, m_pageNumber);
        QPoint offset = m_paper != nullptr ? m_paper->GetOffSet() : QPoint(100, 20);
        QSize size = m_paper != nullptr ? m_paper->GetScreenSize()
                                        : QSize(CPaper::ToLayoutUnits(210), CPaper::ToLayoutUnits(297));
        DrawPageNumber(dc, QRect(offset, size));
    }
    QRV_CATCH("CResultScreen::Draw()")
}

// Draws nothing without a window or its text services. The box is worked out in layout units and
// converted only for a printer. Without a page counter the total is 1, so page 1 reads 1/1. The
// font's height is negative, hence the minus sign that passes the size as a positive number.
void CResultScreen::DrawPageNumber(QPainter* dc, const QRect& page) {
    QRV_TRY {
        if (dc == nullptr || m_window == nullptr || m_window->GetTextServices() == nullptr)
            return;
        QRect box = PageNumberBox(page);
        if (CQRVBufferDC::IsPrinting(*dc))
            box = m_window->ConvertRect(box);
        int count = m_pageCounter ? m_pageCounter() : 1;
        std::string text = CProgramContext::Translate("lgLabel_Page") + " " + std::to_string(m_pageNumber) +
                           "/" + std::to_string(count);
        CTLTextServices& services = *m_window->GetTextServices();
        CTLPainterSurface surface(*dc);
        dc->save();
        dc->setPen(Qt::black);
        services.SetStyle(CTLTextServices::kNoHeightLimit);
        services.SetVerticalAlignMode(CTLTextServices::kAlignMiddle);
        services.SetHorizontalAlignMode(CTLTextServices::kAlignRight);
        services.SetLogFont(m_pageFont, -m_pageFont.height);
        services.SetText(text.c_str());
        services.FormatText(surface, box, 1.0);
        dc->restore();
    }
    QRV_CATCH("CResultScreen::DrawPageNumber()")
}

// Starts from the printable area's bottom-right corner and moves to the content's right edge, and
// up under the content where there is room. With the paper's bottom at 1020 and content ending at
// 900, the margin is 120 and the box's bottom becomes 1020 - 120 + 20 = 920, so the box covers 900
// to 920. With content ending at 1010 the margin of 10 is under the box's 20, and the box stays at
// the printable bottom.
QRect CResultScreen::PageNumberBox(const QRect& page) const {
    QRect content;
    // Only what prints places the number: a table reaching past the printable area is drawn
    // fitted into it, and the number must not follow it to the sheet's edge.
    const QRect printable = CPaper::PrintableArea(page);
    auto take = [&](const CDrawObjectList* objects) {
        if (objects == nullptr)
            return;
        // Normalizing turns a box of negative width or height the right way round. A box wholly
        // outside the printable area intersects to a null rectangle, which the union ignores.
        for (const auto& object : *objects)
            content |= object->GetBox().normalized() & printable;
    };
    take(m_shared);
    take(&m_objects);
    const int pageBottom = page.y() + page.height();
    int right = printable.x() + printable.width();
    int bottom = printable.y() + printable.height();
    if (!content.isEmpty()) {
        // Computed as x plus width because QRect::right() gives one less than the true edge.
        right = content.x() + content.width();
        // Right under the content, in the template's margin: centred in it, the number would lie
        // within the sheet's edge, where most printers cannot print.
        const int margin = pageBottom - (content.y() + content.height());
        if (margin >= kPageNumberHeight)
            bottom = std::min(bottom, pageBottom - margin + kPageNumberHeight);
    }
    return EdgeRect(right - kPageNumberWidth, bottom - kPageNumberHeight, right, bottom);
}

// The cursor is dropped because its iterator may point into the emptied list. Screen id, name and
// display time keep their values; Serialize overwrites them when it reads a record.
void CResultScreen::ClearScreen() {
    QRV_TRY {
        while (!m_objects.empty())
            m_objects.pop_front();
        m_cursorList = nullptr;
        m_valueD = 0;
        m_enabled = 1;
        m_valueB = 1;
        m_valueC = 1;
        m_colour = kDefaultColour;
        m_valueA = 0;
    }
    QRV_CATCH("CResultScreen::ClearScreen()")
}

// Single place where the page builds an object, for the editor's tools and for stored records
// alike, so both get the border and their controls. The border is only lent to the object. Gives
// null for a type that CreateLayoutObject does not make.
std::unique_ptr<CDrawObject> CResultScreen::MakeObject(int type, int section) {
    std::unique_ptr<CDrawObject> object =
        CreateLayoutObject(type, m_context, m_window, section, m_pictureFolder);
    if (object == nullptr)
        return nullptr;
    object->SetBorder(m_border.get());
    object->MakeControls();
    return object;
}

// The object joins the list before it is placed, selected and resized, so the page owns it from
// then on and the returned pointer is only lent. Its right and bottom edges are limited to the
// header band: with a band from x 100 and 800 wide the limit is 899, so an object at 850 of width
// 100 is cut from 950 to 899. Creating mode and handle 0 are then set on the page.
CDrawObject* CResultScreen::NewItem(int tool, const QPoint& point) {
    QRV_TRY {
        int type = LayoutTypeOfTool(tool);
        std::unique_ptr<CDrawObject> made =
            type < 0 ? nullptr : MakeObject(type, CDrawObject::kSectionHeader);
        if (made == nullptr)
            return nullptr;
        CDrawObject* object = made.get();
        InitializeNewObject(*object, m_defaults[0], m_defaults[2]);
        object->SetPageNumber(m_pageNumber);
        m_objects.push_front(std::move(made));
        object->PlaceAt(point);
        object->SelectToggle(1);
        ComputeBands();
        int right =
            std::min(m_headerBand.x() + m_headerBand.width() - 1, object->GetLeft() + object->GetWidth());
        int bottom =
            std::min(m_headerBand.y() + m_headerBand.height() - 1, object->GetTop() + object->GetHeight());
        object->Resize(QPoint(right, bottom), nullptr, 0);
        m_creating = 1;
        m_resizeHandle = 0;
        object->EnableControls();
        return object;
    }
    QRV_CATCH("CResultScreen::NewItem()")
}

// Takes ownership and puts the object in front of the others; null is ignored. The border and
// controls that MakeObject gives are not added here.
void CResultScreen::AddItem(std::unique_ptr<CDrawObject> object) {
    QRV_TRY {
        if (object != nullptr)
            m_objects.push_front(std::move(object));
    }
    QRV_CATCH("CResultScreen::AddItem()")
}

// Searches the page's own objects before the shared ones. The iterator is meaningful only when a
// list is returned; after null it must not be used.
CDrawObjectList* CResultScreen::ListHolding(const CDrawObject* object, CDrawObjectList::iterator& at) {
    for (CDrawObjectList* list : {&m_objects, m_shared}) {
        if (list == nullptr)
            continue;
        at = std::find_if(list->begin(), list->end(), [&](const auto& o) { return o.get() == object; });
        if (at != list->end())
            return list;
    }
    return nullptr;
}

// Ownership passes to the caller, also for an object of the shared list. Erasing from a std::list
// invalidates only the erased iterator, so the cursor is dropped just when it stands on this
// object, and a walk in progress then ends at the next GetNext. The lists are compared first
// because iterators of different lists must not be compared.
std::unique_ptr<CDrawObject> CResultScreen::RemoveItem(CDrawObject* object) {
    QRV_TRY {
        CDrawObjectList::iterator at;
        CDrawObjectList* list = ListHolding(object, at);
        if (list == nullptr)
            return nullptr;
        if (m_cursorList == list && m_cursor == at)
            m_cursorList = nullptr;
        std::unique_ptr<CDrawObject> taken = std::move(*at);
        list->erase(at);
        return taken;
    }
    QRV_CATCH("CResultScreen::RemoveItem()")
}

// Splicing relinks the node without moving the object, so pointers and the cursor stay valid. The
// cursor travels with its object, though: in a list A, B, C with the cursor on B, bringing B to
// the front makes GetNext return A again.
void CResultScreen::BringToFront(CDrawObject* object) {
    QRV_TRY {
        CDrawObjectList::iterator at;
        if (CDrawObjectList* list = ListHolding(object, at))
            list->splice(list->begin(), *list, at);
    }
    QRV_CATCH("CResultScreen::BringToFront()")
}

// Moves within the list that holds the object, so a shared object stays behind the own ones. With
// the cursor on B in A, B, C, sending B to the back makes a walk pass over C.
void CResultScreen::SendToBack(CDrawObject* object) {
    QRV_TRY {
        CDrawObjectList::iterator at;
        if (CDrawObjectList* list = ListHolding(object, at))
            list->splice(list->end(), *list, at);
    }
    QRV_CATCH("CResultScreen::SendToBack()")
}

// Restarts the walk. A null m_cursorList means that no walk is under way, which is also the result
// when both lists are empty.
CDrawObject* CResultScreen::GetHead() {
    QRV_TRY {
        m_cursorList = nullptr;
        if (!m_objects.empty()) {
            m_cursorList = &m_objects;
            m_cursor = m_objects.begin();
        } else if (m_shared != nullptr && !m_shared->empty()) {
            m_cursorList = m_shared;
            m_cursor = m_shared->begin();
        }
        return m_cursorList != nullptr ? m_cursor->get() : nullptr;
    }
    QRV_CATCH("CResultScreen::GetHead()")
}

// Must follow GetHead; without a walk under way it returns null, and goes on doing so after the
// end.
CDrawObject* CResultScreen::GetNext() {
    QRV_TRY {
        if (m_cursorList == nullptr)
            return nullptr;
        ++m_cursor;
        if (m_cursor == m_cursorList->end()) {
            // Past the last own object the walk goes over to the shared list, once and only if
            // that holds something; the end of the shared list ends the walk.
            if (m_cursorList == &m_objects && m_shared != nullptr && !m_shared->empty()) {
                m_cursorList = m_shared;
                m_cursor = m_shared->begin();
            } else {
                m_cursorList = nullptr;
                return nullptr;
            }
        }
        return m_cursor->get();
    }
    QRV_CATCH("CResultScreen::GetNext()")
}

// The sum is made in long long, so a large count cannot overflow it. Exactly kMaxObjects is
// accepted: 1990 already read and 10 more pass, 11 more throw.
void CResultScreen::CheckObjectCount(long long already, int count) {
    QRV_TRY {
        if (already + count > kMaxObjects)
            throw std::out_of_range("the template holds " + std::to_string(already + count) +
                                    " objects, more than a report can print (" + std::to_string(kMaxObjects) +
                                    ")");
    }
    QRV_CATCH("CResultScreen::CheckObjectCount()")
}

// Saving writes every field of the page record whatever the version; only reading depends on it. A
// version 0 record leaves the enabled flag and values A to C at the defaults that ClearScreen has
// just set, so the clearing must come before the fields are read. The count is checked against the
// block and the object limit before any object is made.
BOOL CResultScreen::Serialize(CPrintDatablock& block, DWORD version, BOOL save) {
    QRV_TRY {
        if (save) {
            // Must leave out the same objects as the writing loop below; a count that differs
            // would make the reader stop early or run into the data that follows.
            int count = static_cast<int>(std::count_if(m_objects.begin(), m_objects.end(),
                                                       [](const auto& o) { return !o->IsCopy(); }));
            block << m_screenId << m_name << m_colour << m_displayTime << count << m_valueD << m_enabled
                  << m_valueB << m_valueC << m_valueA;
            // Writing from the tail pairs with push_front when reading. Objects A, B, C from the
            // front are written C, B, A, and pushing each to the front restores A, B, C.
            for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
                if (!(*it)->IsCopy())
                    (*it)->Serialize(block, version, 1);
            }
            return 1;
        }
        ClearScreen();
        int count = 0;
        block >> m_screenId >> m_name >> m_colour >> m_displayTime >> count >> m_valueD;
        if (version >= kEnabledFrom)
            block >> m_enabled;
        if (version >= kValuesFrom)
            block >> m_valueB >> m_valueC >> m_valueA;
        block.CheckCount(count, kObjectRecordMinimum, "object count");
        CheckObjectCount(0, count);
        for (int i = 0; i < count; ++i) {
            // The type code is taken from the block here, since it decides which object to make;
            // the object's own Serialize then reads on from behind it.
            int type = 0;
            block >> type;
            std::unique_ptr<CDrawObject> object =
                MakeObject(CDrawObject::StoredType(type), CDrawObject::kSectionDocument);
            if (object == nullptr) {
                // Keeps the code as stored, before StoredType converts it. It is set only here and
                // not reset by a later good reading, so it has a meaning only after Serialize
                // returned 0.
                m_unknownType = type;
                return 0;
            }
            CDrawObject* read = object.get();
            // The page owns the object before its record is read, so if the reading throws, the
            // partly read object stays in the list until the page is cleared or destroyed.
            m_objects.push_front(std::move(object));
            read->Serialize(block, version, 0);
            FinishReadObject(*read);
        }
        return 1;
    }
    QRV_CATCH("CResultScreen::Serialize()")
}

// Moves the page's own objects only; the shared list is left alone, as several pages may draw from
// it.
void CResultScreen::CorrectPositions(float horizontal, float vertical) {
    QRV_TRY {
        for (auto& object : m_objects)
            object->AdjustPosition(horizontal, vertical);
    }
    QRV_CATCH("CResultScreen::CorrectPositions()")
}

// Shared objects keep their font. The page number keeps its own height and weight, so its
// fixed-size box still suits it.
void CResultScreen::SetFont(const SLogFont& font) {
    QRV_TRY {
        for (auto& object : m_objects)
            object->SetFont(font);
        m_pageFont.faceName = font.faceName;
        m_pageFont.charSet = font.charSet;
    }
    QRV_CATCH("CResultScreen::SetFont()")
}

// Handles 0 to 7 come in opposite pairs four apart, and both of a pair resize along the same line:
// 1 and 5 vertically, 3 and 7 horizontally, the other two pairs along the diagonals. Handle 8
// gives the cursor for all directions. The initial -1, meaning no handle, falls to the plain
// arrow.
int CResultScreen::GetResizeCursor() const {
    switch (m_resizeHandle) {
        case 0:
        case 4:
            return Qt::SizeFDiagCursor;
        case 1:
        case 5:
            return Qt::SizeVerCursor;
        case 2:
        case 6:
            return Qt::SizeBDiagCursor;
        case 3:
        case 7:
            return Qt::SizeHorCursor;
        case 8:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}
