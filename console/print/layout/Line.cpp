/*
 * Stores, draws, copies and deletes a straight line of a report layout. Its own state is just
 * thickness and colour; Serialize and Assign let the base class handle its share first, then add
 * these two. A click on the delete button passes through OnControlAction and DeleteThis to the
 * window, which removes the object.
 */
#include "console/print/layout/Line.h"

#include <QtGui/QPainter>

#include "common/ProgramContext.h"
#include "console/print/layout/PrintDatablock.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "kernel/QRVException.h"

CLine::CLine(CRMComm* context, CDrawObjectServices* window, int type, int section)
    : CDrawObject(context, window, type, section) {}

CLine::~CLine() = default;

BOOL CLine::Serialize(CPrintDatablock& block, DWORD version, BOOL save) {
    QRV_TRY {
        CDrawObject::Serialize(block, version, save);
        if (save)
            block << m_thickness << m_colour;
        else {
            // Same order as the writes above; swapped, the colour would load as the thickness.
            block >> m_thickness >> m_colour;
            CPrintDatablock::CheckMeasure({m_thickness}, "line thickness");
        }
        return 1;
    }
    QRV_CATCH("CLine::Serialize()")
}

// With top 20, height 10 and thickness 3, half is 1 and middle is 25, so a horizontal line fills
// 24 to 27.
QRect CLine::GetLineRect() const {
    int half = m_thickness / 2;
    if (m_width > m_height) {
        int middle = m_top + m_height / 2;
        return EdgeRect(m_left, middle - half, m_left + m_width, middle + half + 1);
    }
    int middle = m_left + m_width / 2;
    return EdgeRect(middle - half, m_top, middle + half + 1, m_top + m_height);
}

void CLine::Draw(QPainter* dc, BOOL leftButton, int pageNumber) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        QRect line = GetLineRect();
        if (CQRVBufferDC::IsPrinting(*dc) && GetWindow() != nullptr)
            line = GetWindow()->ConvertRect(line);
        if (line.width() > 0 && line.height() > 0)
            dc->fillRect(line, ToQColor(m_colour));
        if (IsSelected())
            CDrawObject::Draw(dc, leftButton, pageNumber);
    }
    QRV_CATCH("CLine::Draw()")
}

void CLine::OnControlAction(int id) {
    QRV_TRY {
        if (id == kDeleteControl) {
            // The controls go first, while the object still exists; after DeleteThis no member may
            // be touched.
            DisableControls();
            DeleteThis();
        }
    }
    QRV_CATCH("CLine::OnControlAction()")
}

void CLine::MakeControls() {
    QRV_TRY {
        AddButton(kDeletePicture, kDeletePushedPicture, kDeleteControl,
                  CProgramContext::Translate("lgHint_Delete"));
    }
    QRV_CATCH("CLine::MakeControls()")
}

void CLine::DeleteThis() {
    QRV_TRY {
        if (GetWindow() != nullptr)
            GetWindow()->RemoveObject(this);
    }
    QRV_CATCH("CLine::DeleteThis()")
}

std::unique_ptr<CDrawObject> CLine::Copy() {
    QRV_TRY {
        auto copy = std::make_unique<CLine>(GetContext(), GetWindow(), GetType(), kSectionDocument);
        copy->Assign(*this);
        copy->MakeControls();
        return copy;
    }
    QRV_CATCH("CLine::Copy()")
}

// A box 10 wide at 100 gives x = max(94, 101) = 101. A box 4 high at 50 gives y = min(50, 38) =
// 38, so on a flat line the button reaches upwards.
QPoint CLine::CalcControlPos(int id) {
    QRV_TRY {
        if (id != kDeleteControl)
            return QPoint(0, 0);
        int x = std::max(m_left + m_width - kControlSize, m_left + 1);
        int y = std::min(m_top, m_top + m_height - kControlSize);
        return QPoint(x, y);
    }
    QRV_CATCH("CLine::CalcControlPos()")
}

void CLine::Assign(const CLine& other) {
    if (&other == this)
        return;
    // A field added to the class must be copied here too, or Copy loses it.
    AssignBase(other);
    m_thickness = other.m_thickness;
    m_colour = other.m_colour;
}
