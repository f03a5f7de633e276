// CDrawObjectServices: what a layout object asks of the template editor window that shows it:
// the conversion of its rectangles to printer pixels while printing and to window pixels for its
// in-place controls, repaints, the page check, its own removal, the parent of its in-place
// controls and the window's text layout service. The editor window implements it; tests give a
// recorder.
//
// Rectangles are edges (QRect(left, top, right - left, bottom - top)): left and top inside, right
// and bottom just outside, as the layout code reckons them.
//
// Ownership: the window outlives every object that points to it. Threads: the user-interface
// thread.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>

class CDrawObject;
class CFileServices;
class CQRVInterface;
class CTLTextServices;
class QDialog;
class QWidget;

class CDrawObjectServices {
public:
    virtual ~CDrawObjectServices() = default;

    // A layout rectangle in the printer's pixels: the paper's offset taken off, then scaled from
    // the paper's layout size to the printable area. Called only while drawing on a printer.
    virtual QRect ConvertRect(const QRect& layout) const = 0;
    // Layout units in window pixels at the window's zoom, before scrolling.
    virtual QPoint LayoutToDevice(const QPoint& layout) const = 0;
    virtual QRect LayoutToDevice(const QRect& layout) const = 0;
    // How far the window is scrolled, in window pixels.
    virtual QPoint GetScrollPosition() const = 0;
    // Repaints a part of the window (window pixels) without erasing it first.
    virtual void InvalidateRect(const QRect& area) = 0;
    // Lets the document add the pages its objects need and drop empty ones.
    virtual void CheckPages() = 0;
    // Takes the object off its page (or the shared objects) and out of the selection, repaints
    // where it was and deletes it. The caller must not touch the object afterwards.
    virtual void RemoveObject(CDrawObject* object) = 0;
    // The window the in-place controls are children of; none: objects make no controls.
    virtual QWidget* GetControlParent() = 0;
    // The text layout service that every object of the window writes its texts with.
    virtual CTLTextServices* GetTextServices() = 0;
    // The current page's header and footer bands (layout units); false while there is no page.
    virtual bool GetPageBands(QRect& /*header*/, QRect& /*footer*/) const { return false; }
    // Pages outline their header and footer bands on screen (the editor's edit mode).
    virtual bool IsOutliningBands() const { return false; }
    // The part of the paper that prints (layout units, CPaper::GetPrintableArea); false when the
    // window has no paper.
    virtual bool GetPrintableArea(QRect& /*area*/) const { return false; }
    // A continuation copy of the table `parent` placed at `at` and owned by the document; none
    // when the window makes no copies (the parent then keeps the position to store it again).
    virtual CDrawObject* CreateChild(CDrawObject* /*parent*/, const QPoint& /*at*/) { return nullptr; }
    // Nonzero when the print request asks for the black header picture.
    virtual int GetUseBlackHeader() const { return 0; }
    // The server's file requests of the document; none when the window has no server.
    virtual CFileServices* GetFileServices() { return nullptr; }
    // The shared look the objects' dialogs take; none without one.
    virtual CQRVInterface* GetLook() const { return nullptr; }
    // Runs an object's modal dialog (a window may hand it to a watcher instead); its result.
    virtual int RunModal(QDialog& dialog);
};
