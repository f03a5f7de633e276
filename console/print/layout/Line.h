// CLine: the layout object of type code 3, a straight horizontal or vertical line of a chosen
// thickness and colour that separates parts of a report. It runs along the longer side of its
// box (a square box gives a vertical line), through the box's middle; its thickness is set in its
// property dialog, its colour stays black unless a stored template carries another.
//
// Record, after the common object record: thickness (int), colour (DWORD, 0x00BBGGRR).
//
// Drawing, with halves rounded down: a horizontal line fills x0 to x0 + w and
// y0 + h/2 - t/2 to y0 + h/2 + t/2 + 1 (so an even thickness comes out one unit thicker), a
// vertical one the same across; on a printer the rectangle is converted to printer pixels first.
// Only a selected line shows the editor's marks (frame, handles, its delete button).
//
// Ownership and threads as CDrawObject.
#pragma once

#include "console/print/layout/DrawObject.h"

class CLine : public CDrawObject {
public:
    CLine(CRMComm* context, CDrawObjectServices* window, int type, int section);
    ~CLine() override;

    BOOL Serialize(CPrintDatablock& block, DWORD version, BOOL save) override;
    void Draw(QPainter* dc, BOOL leftButton, int pageNumber) override;
    // The delete button runs DisableControls and then DeleteThis.
    void OnControlAction(int id) override;
    // One in-place button: delete (10008), tooltip "lgHint_Delete".
    void MakeControls() override;
    // The window removes and deletes the line.
    void DeleteThis() override;
    std::unique_ptr<CDrawObject> Copy() override;
    // The delete button at the top-right corner, kept inside the box.
    QPoint CalcControlPos(int id) override;

    // Takes over the border, box, type, section, flag, thickness and colour of `other`.
    void Assign(const CLine& other);

    int GetThickness() const { return m_thickness; }
    void SetThickness(int thickness) { m_thickness = thickness; }
    COLORREF GetColour() const { return m_colour; }
    void SetColour(COLORREF colour) { m_colour = colour; }
    // The rectangle the line fills, in layout units (edges).
    QRect GetLineRect() const;

private:
    int m_thickness = 1;
    COLORREF m_colour = RGB(0, 0, 0);
};
