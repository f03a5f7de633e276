// CEditorController: what the template editor window decides when the operator edits a page,
// without a display: the selection (section-0 objects only), the press, move and release machine
// (creation tools, selecting, dragging a selection inside its band, resizing by a handle, the
// rubber band), arrow-key nudges, the private clipboard with paste fitted into the nearer band,
// z-order, deletion, linked table copies, the context menu's items by state and the object whose
// properties a double click opens. The window turns
// its pointer events into layout points and hands them here; everything the controller needs of
// the window and the document goes through CEditorHost.
//
// Coordinates are layout units; rectangles are edges (right and bottom just outside), as the
// objects reckon them. The header and footer bands come from the host (the current page's).
//
// Ownership: the controller owns the objects in its clipboard (they belong to no page); the
// selection only points to objects of the page or the document. The host outlives it.
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>

#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CDrawObject;
class CResultScreen;
class CTable;

class CEditorHost {
public:
    virtual ~CEditorHost() = default;
    // The page shown; none while the document has none.
    virtual CResultScreen* CurrentPage() = 0;
    // The current page's header and footer bands.
    virtual void GetBands(QRect& header, QRect& footer) = 0;
    // Makes the object one of the document's shared objects (shown on every page).
    virtual void AddSharedObject(std::unique_ptr<CDrawObject> object) = 0;
    // Repaints a layout area, erasing it first or not; the whole window.
    virtual void Invalidate(const QRect& layout, bool erase) = 0;
    virtual void InvalidateAll() = 0;
    // A press used the tool: the preview sets its tool buttons back to select.
    virtual void ToolReset() = 0;
    // The document adds and drops pages for its objects.
    virtual void CheckPages() = 0;
    // Opens the table's in-place column editor; false when there is none to open.
    virtual bool OpenColumnEditor(CTable* table) = 0;
    // Applies and closes the column editor opened on the table.
    virtual void CloseColumnEditor(CTable* table) = 0;
    // A linked copy of the table at the point, owned by the document; none for anything else.
    virtual CDrawObject* MakeLinkedCopy(CDrawObject* table, const QPoint& at) = 0;
    // The pointer's shape (a Qt::CursorShape).
    virtual void SetCursorShape(int shape) = 0;
    // The window's pending repaints happen now.
    virtual void UpdateNow() {}
};

class CEditorController {
public:
    // Tools.
    static constexpr int kToolSelect = 0;
    // A rubber band higher than this selects nothing.
    static constexpr int kMaximumBandHeight = 500;

    // Commands of the context menu.
    static constexpr DWORD kCommandCreateChild = 33001;
    static constexpr DWORD kCommandBringToFront = 33002;
    static constexpr DWORD kCommandSendToBack = 33003;
    static constexpr DWORD kCommandProperties = 33006;
    static constexpr DWORD kCommandDeselect = 33007;
    static constexpr DWORD kCommandCut = 33009;
    static constexpr DWORD kCommandPaste = 33010;
    static constexpr DWORD kCommandDelete = 57632;
    static constexpr DWORD kCommandCopy = 57634;
    // The delete item's picture in the menu's strip.
    static constexpr int kDeletePicture = 2;

    // One item of the context menu; command 0 is a separator.
    struct SMenuItem {
        DWORD command = 0;
        std::string key;
        bool enabled = true;
        bool isDefault = false;
        int picture = -1;
    };

    explicit CEditorController(CEditorHost& host);
    ~CEditorController();
    CEditorController(const CEditorController&) = delete;
    CEditorController& operator=(const CEditorController&) = delete;

    // The pointer, in layout points. A move is also given the visible layout area's far corner,
    // into which its point is clamped.
    void Press(QPoint point);
    void Move(QPoint point, QPoint visibleLimit);
    void Release(QPoint point);
    // The arrow keys: every selected object moves by one unit.
    void Nudge(int dx, int dy);

    // The selection.
    void AddToSelItems(CDrawObject* object);
    void RemoveAllSelItems();
    // Takes the object out of the selection and the clipboard's reach (it is about to go).
    void Forget(CDrawObject* object);
    const std::vector<CDrawObject*>& GetSelection() const { return m_selection; }
    bool IsSelected(const CDrawObject* object) const;
    // The one selected object; none when not exactly one is.
    CDrawObject* GetSingleSelection() const;
    // Whose properties a double click at the point opens: the lap chart or starting grid in front
    // under the pointer when the selection cannot take it (a report's own, wherever it lies, as a
    // table gives its columns wherever it lies), else the one selected object.
    CDrawObject* GetPropertiesObject(QPoint point);

    // Commands.
    void Copy();
    void Cut();
    void Paste();
    void DeleteSelected();
    void BringToFront();
    void SendToBack();
    void CreateLinkedCopies();
    // The context menu's items for the selection and clipboard as they are.
    std::vector<SMenuItem> MenuItems() const;
    // Whether the context menu may open now (input enabled, a page, no button held).
    bool CanShowMenu();

    // The clipboard, in the order its objects were copied.
    const std::vector<std::unique_ptr<CDrawObject>>& GetClipboard() const { return m_clipboard; }
    void ClearClipboard();

    int GetTool() const { return m_tool; }
    void SetTool(int tool) { m_tool = tool; }
    bool IsEditMode() const { return m_editMode; }
    void SetEditMode(bool on) { m_editMode = on; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetInputEnabled(bool on) { m_inputEnabled = on; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    bool IsMoving() const { return m_moving; }
    bool IsButtonDown() const { return m_buttonDown; }
    const QRect& GetBandRect() const { return m_band; }
    QPoint GetBandAnchor() const { return m_anchor; }
    QPoint GetLastPoint() const { return m_last; }
    void SetLastPoint(QPoint point) { m_last = point; }
    CTable* GetTableInColumnEdit() const { return m_tableInEdit; }
    // The column editor applied its settings: no table is in column edit any more.
    void ColumnEditClosed() { m_tableInEdit = nullptr; }
    // Opens the table's column editor instead of selecting it.
    void EditTheTable(CTable* table);
    void SetSnap(bool on, int grid) {
        m_snap = on;
        m_grid = grid;
    }

    // Each coordinate to the nearer grid line (halves go up); the point as it is when off or the
    // grid is not above 0.
    static QPoint Snap(QPoint point, bool on, int grid);
    // Whether a point at `y` is nearer the header band than the footer band (centres as integer
    // halves).
    static bool NearerHeader(int y, const QRect& header, const QRect& footer);
    // Where an object's box comes to lie when pasted into the band: its far corner first drawn
    // back to one unit inside the band, then the box moved back by what still sticks out.
    // `resized` is the box after the resize through its bottom-right handle (objects keep a
    // minimum size and may refuse to shrink).
    static QPoint PasteShift(const QRect& resized, const QRect& band);

private:
    bool InBand(QPoint point) const;
    bool InBand(QPoint point, const QRect& header, const QRect& footer) const;
    void Repaint(CDrawObject* object, bool erase = false);
    void MoveSelection(QPoint point);
    void ResizeSelected(QPoint point);
    // True when a selected table took the move (its drag or its cursor) and it ends there.
    bool Hover(QPoint point);
    void SelectInBand();
    void UpdateSelectionRect(const QRect& band);
    void RefillClipboard();

    CEditorHost& m_host;
    int m_tool = kToolSelect;
    bool m_inputEnabled = true;
    bool m_editMode = false;
    bool m_moving = false;
    bool m_modified = false;
    bool m_buttonDown = false;
    bool m_snap = false;
    int m_grid = 10;
    std::vector<CDrawObject*> m_selection;
    std::vector<std::unique_ptr<CDrawObject>> m_clipboard;
    QRect m_band;
    QPoint m_anchor;
    QPoint m_last{-1, -1};
    CTable* m_tableInEdit = nullptr;
};
