// CDrawObject: the common base of every layout object of a print template (text, table,
// picture, line, lap chart, starting grid). It holds the object's box on the page, its type code
// and section, its selection, the view it is bound to and the in-place controls it shows over
// itself while selected in the template editor; it writes and reads the common object record
// that begins every object in a template, and it declares the virtual interface through which
// pages, the document and the editor window drive every kind of object.
//
// Coordinates are layout units (82 to the inch) on the editor's canvas, where the paper's
// top-left corner is (100, 20). Objects draw in layout units on a QPainter: on screen the
// window's painter maps them to pixels; on a printer (CQRVBufferDC::IsPrinting) each rectangle
// is first converted with the window's ConvertRect. The same drawing serves screen, QImage and
// PDF.
//
// Common object record (CPrintDatablock, 4-byte little-endian ints): type code, left, top,
// width, height, flag, page number. Reading starts after the type code (the page or document
// reads it to choose the class) and reads the page number only from template versions 3 to 999.
//
// Resize handles (IsResizeable): 0 bottom-right, 1 bottom middle, 2 bottom-left, 3 left middle,
// 4 top-left, 5 top middle, 6 top-right, 7 right middle, each the 8 × 8 square around its point
// (right and bottom edges outside); 8 inside the box (move); -1 none. Sizes never go below 14.
//
// In-place controls (CObjectButton, CObjectCombo) are children of the editor window, made by the
// derived class's MakeControls through AddButton and AddCombo, found by their control id, placed
// and painted by DrawControls on every drawing of a selected object, shown and hidden with the
// selection. CalcControlPos answering (0, 0) parks a button out of sight.
//
// Failure: every operation adds its name to the trace of a passing CQRVException.
//
// Ownership: a page or the document owns its objects; an object owns its in-place controls (its
// destructor deletes them, later when one of them is inside its own event handler, so that a
// control may delete its owner) and detaches from its views. The client, the window and the
// border are lent and outlive the object.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QRect>

#include <memory>
#include <string>
#include <vector>

#include "client/RMView.h"
#include "console/print/layout/DrawObjectServices.h"
#include "console/print/text/LogFont.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CFancyBorder;
class CObjectButton;
class CObjectCombo;
class CParameters;
class CPrintDatablock;
class CRMComm;
class QPainter;

class CDrawObject : public CRMViewObserver {
public:
    // Type codes.
    static constexpr int kTypeText = 0;
    static constexpr int kTypeTable = 1;
    static constexpr int kTypePicture = 2;
    static constexpr int kTypeLine = 3;
    static constexpr int kTypeLapchart = 6;
    static constexpr int kTypeStartingGrid = 9;
    // Sections: which template an object is saved into.
    static constexpr int kSectionHeader = 0;
    static constexpr int kSectionFooter = 1;
    static constexpr int kSectionDocument = 2;

    static constexpr int kInitialSize = 35;
    static constexpr int kMinimumSize = 14;
    // Objects narrower or lower than this are outlined on screen even when not selected.
    static constexpr int kOutlineBelow = 15;
    static constexpr int kHandleNone = -1;
    static constexpr int kHandleMove = 8;
    static constexpr int kHandleSize = 8;
    // The in-place controls' pictures are 16 × 16 units; their windows 16 × 16 pixels.
    static constexpr int kControlSize = 16;
    // A button with no place waits here, out of sight.
    static constexpr int kParkedControl = 10000;
    // The delete button that most objects carry, and its pictures.
    static constexpr int kDeleteControl = 10008;
    static constexpr DWORD kDeletePicture = 1073;
    static constexpr DWORD kDeletePushedPicture = 1072;

    // Position (0, 0), size 35 × 35, flag 1, page 0, not selected, empty repaint box, no border.
    CDrawObject(CRMComm* context, CDrawObjectServices* window, int type, int section);
    ~CDrawObject() override;

    // The views the object observes (derived objects that show live data).
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyGroups(CRMView* view) override;
    void OnNotifyDataBefore(ENotifyKind kind, CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    // Asked on every mouse move of the editor; TRUE repaints the object. Base: FALSE.
    virtual BOOL NeedsUpdate(const QPoint& point);
    // Empties the list of the combo with that id (the text is not used).
    virtual void ResetCombo(const std::string& text, int comboId);
    // Writes (save) or reads the common object record; returns 1.
    virtual BOOL Serialize(CPrintDatablock& block, DWORD version, BOOL save);
    // The marks of the template editor, on screen only: the outline of small or selected
    // objects, then for a selected object with a border its controls, selection frame and
    // handles. Derived objects draw their content first and then call this.
    virtual void Draw(QPainter* dc, BOOL leftButton, int pageNumber);
    // The box's outline with the painter's pen, one closed polyline through the four corners.
    virtual void DrawBoundingRect(QPainter* dc);
    // Moves the edges the handle names to the point, keeping at least 14 × 14.
    virtual void Resize(const QPoint& point, QPainter* dc, DWORD handle);
    // A button was clicked / a combo item chosen. Base: releases the mouse grab.
    virtual void OnControlAction(int id);
    virtual void OnComboAction(int id, int comboIndex);
    // Makes the object's in-place controls. Base: none.
    virtual void MakeControls();
    // Hides / shows every in-place control.
    virtual void DisableControls();
    virtual void EnableControls();
    // The editor asks the object to remove itself. Base: nothing.
    virtual void DeleteThis();
    // The run being timed changed. Base: nothing.
    virtual void NewCurrentRun();
    // A new object of the same class and settings (section 2, with its controls). Base: none.
    virtual std::unique_ptr<CDrawObject> Copy();
    // Gives a picture object its file. Base: nothing.
    virtual void SetBitmapLogo(const std::string& path);
    // Gives the object the document font. Base: nothing.
    virtual void SetFont(const SLogFont& font);
    // Translates column captions again. Base: nothing.
    virtual void ReloadColumnNames();
    // Pages the object needs to print all its data. Base: 0.
    virtual int NeedsNoOfPages();
    // TRUE for an object that only continues another on a further page (never saved).
    virtual BOOL IsCopy();
    virtual void SetSection(int section);
    // Binds the object to its result view with the print parameters. Base: nothing.
    virtual void Connect(const std::string& viewName, const CParameters* parameters);
    // Detaches the object from its view. Base: nothing.
    virtual void OnDisconnect();
    // Where the button with that id belongs (layout units); (0, 0) hides it. Base: (0, 0).
    virtual QPoint CalcControlPos(int id);
    // The area of the combo with that id (layout units, edges); a null rectangle parks the combo
    // out of sight. Base: empty.
    virtual QRect CalcComboPos(int id);
    // Appends a text to the list of the combo with that id.
    virtual void AddStringToCombo(const std::string& text, int comboId);

    // The repaint box becomes the box grown by 4 on every side.
    void UpdateRect();
    // The handle under the point (see above).
    int IsResizeable(const QPoint& point) const;
    // Selects or deselects, shows or hides the controls, updates the repaint box.
    void SelectToggle(BOOL select);
    // Moves the box's top-left corner to the point, keeping the size.
    void PlaceAt(const QPoint& point);
    // The repaint box, grown by another 4 while selected.
    QRect GetInvalidateRect() const;
    // Repaints the object's part of the window, without erasing.
    void InvalidateObject();
    // An in-place control changed its look: repaint.
    void OnControlUpdate(int id);
    // After a paper change: left += trunc(left × sx), top += trunc(top × sy); sizes stay.
    void AdjustPosition(float sx, float sy);

    // Makes an in-place button (a second one with the same id too) and keeps it.
    void AddButton(DWORD picture, DWORD pushedPicture, int id, const std::string& tooltip);
    // Flips the on/off state of the button with that id.
    void ToggleButton(int id);
    // Makes an in-place combo unless one with that id is there.
    void AddCombo(DWORD picture, DWORD pushedPicture, int id, const std::string& tooltip);
    void ClearCombo(int id);
    // Colours of the combo's list and its font: the face and attributes of `font`, height 15
    // and width 8.
    void ComboUpdate(COLORREF backColour, COLORREF textColour, const SLogFont& font, int comboId);
    // Places and paints the in-place controls: buttons, then combos, each from the last.
    void DrawControls(QPainter* dc, BOOL leftButton);

    // The box.
    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    QRect GetBox() const { return QRect(m_left, m_top, m_width, m_height); }
    void SetBox(const QRect& box);
    // The repaint box (edges).
    const QRect& GetRect() const { return m_rect; }

    CRMComm* GetContext() const { return m_context; }
    CDrawObjectServices* GetWindow() const { return m_window; }
    CRMView* GetView() const { return m_view; }
    CFancyBorder* GetBorder() const { return m_border; }
    void SetBorder(CFancyBorder* border) { m_border = border; }
    int GetType() const { return m_type; }
    int GetSection() const { return m_section; }
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }
    int GetPageNumber() const { return m_pageNumber; }
    void SetPageNumber(int page) { m_pageNumber = page; }
    BOOL IsSelected() const { return m_selected; }

    // The controls, in the order they were made; an entry whose window is gone is null.
    const std::vector<QPointer<CObjectButton>>& GetButtons() const { return m_buttons; }
    const std::vector<QPointer<CObjectCombo>>& GetCombos() const { return m_combos; }
    CObjectButton* FindButton(int id) const;
    CObjectCombo* FindCombo(int id) const;

    // The type code a stored record names as a class's (-1 reads as text).
    static int StoredType(int stored) { return stored == -1 ? kTypeText : stored; }

protected:
    // What the copy operations of derived classes take over: the border, the box, the type,
    // the section and the flag. The repaint box is left as it is.
    void AssignBase(const CDrawObject& other);
    void SetView(CRMView* view) { m_view = view; }

    int m_left = 0;
    int m_top = 0;
    int m_width = kInitialSize;
    int m_height = kInitialSize;

private:
    void MoveLeftEdge(int x);
    void MoveTopEdge(int y);
    void DrawSelectionFrame(QPainter& dc) const;
    void DrawHandles(QPainter& dc) const;

    CRMComm* m_context;
    CRMView* m_view = nullptr;
    CDrawObjectServices* m_window;
    CFancyBorder* m_border = nullptr;
    int m_type;
    int m_section;
    int m_flag = 1;
    int m_pageNumber = 0;
    QRect m_rect;
    std::vector<QPointer<CObjectButton>> m_buttons;
    std::vector<QPointer<CObjectCombo>> m_combos;
    BOOL m_selected = 0;
};
