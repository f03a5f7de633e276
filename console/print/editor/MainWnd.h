// CMainWnd: the template editor window, a scroll area over the canvas of layout units on which
// the document's current page lies. It paints the page through an off-screen picture (no
// flicker while objects move), at a scale between 0.5 and 2.0 layout units per pixel, scrolled
// by two bars over 0 to 1400 units; it offers the layout objects their services
// (CDrawObjectServices: printer conversion, window pixels, repaints, the page check, removal)
// and owns the template document and the text layout service all objects write with.
//
// Painting: at scale 1.0 the visible part of the canvas is drawn through a CQRVBufferDC; at any
// other scale the window's picture is drawn scaled and copied in one step; the rubber band of a
// selection is framed only at scale 1.0. The background is RGB 80, 80, 80.
//
// Editing: the window turns its pointer and key events into layout points for its editor
// (CEditorController), which decides what they do; a right press opens the context menu of the
// editor's commands, a double click the property dialog of the one selected object (text,
// picture or line). The preview that holds the window hears of a tool change (toolChanged) and
// of a change of the page count (pagesChanged).
//
// Ownership: the window owns its document; the client, the look and the printers are lent and
// outlive it. Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QAbstractScrollArea>

#include <functional>
#include <memory>

#include "console/print/editor/EditListCtrl.h"
#include "console/print/editor/EditorController.h"
#include "console/print/editor/MainWndGeometry.h"
#include "console/print/layout/WorkspaceWindow.h"
#include "controls/QRVColor.h"

class CPrinterAccess;
class CQRVInterface;
class CRMComm;
class CTLTextServices;
class CWorkspace;
class QPaintDevice;
class QPainter;
class QDialog;
class QMenu;
class CTable;

class CMainWnd : public QAbstractScrollArea, public CWorkspaceWindow, public CEditorHost {
    Q_OBJECT

public:
    static constexpr COLORREF kBackground = RGB(80, 80, 80);

    CMainWnd(CRMComm* client, CQRVInterface* look, QWidget* parent = nullptr,
             CPrinterAccess* printers = nullptr);
    ~CMainWnd() override;

    CWorkspace* GetWorkspace() const { return m_workspace.get(); }

    // Paints the window: NormalDraw at scale 1.0, ZoomDraw at any other.
    void OnDraw(QPainter& dc);
    void NormalDraw(QPainter& dc);
    void ZoomDraw(QPainter& dc);
    // Both bars 0 to 1400 with a page of the window's size times the scale; positions stay.
    void RecalculateScrollBars();
    // A scroll-bar action on one bar, then a repaint.
    void OnHScroll(CMainWndGeometry::EScroll code, int thumb = 0);
    void OnVScroll(CMainWndGeometry::EScroll code, int thumb = 0);
    // A wheel turn: the vertical position less the delta.
    void OnMouseWheel(int delta);
    // The document adds and drops pages for its objects; the preview hears of it.
    void CheckPages() override;
    // The printer factors: its printable pixels over the paper's layout units, on each axis.
    void SetPrintScale(int printableWidth, int printableHeight);
    void SetPrintScale(const QPaintDevice& printer) override;
    QRect ConvertRect(const QRect& layout) const override;
    int GetUseBlackHeader() const override;
    CFileServices* GetFileServices() override;
    CQRVInterface* GetLook() const override { return m_look; }
    int RunModal(QDialog& dialog) override { return RunDialog(dialog); }

    double GetScale() const { return m_scale; }
    void SetScale(double scale);
    QPoint GetScroll() const;
    CMainWndGeometry::SScrollBar GetHorizontalBar() const;
    CMainWndGeometry::SScrollBar GetVerticalBar() const;
    double GetPrintFactorX() const { return m_printFactorX; }
    double GetPrintFactorY() const { return m_printFactorY; }
    // Leaving the edit mode applies an open column editor first.
    void SetEditMode(bool on) {
        if (!on)
            FinishTableEdit();
        m_editor->SetEditMode(on);
    }
    // Lays the in-place column editor over the table, when the table allows it.
    void EditTheTable(CTable* table) { m_editor->EditTheTable(table); }
    // Applies and closes the column editor when one is open (before printing and saving too).
    void FinishTableEdit();
    bool IsEditMode() const { return m_editor->IsEditMode(); }
    int GetTool() const { return m_editor->GetTool(); }
    // A creation tool applies and closes an open column editor first.
    void SetTool(int tool);
    CEditorController& GetEditor() { return *m_editor; }
    // A window point (viewport pixels) as a layout point.
    QPoint ToLayout(const QPoint& pixel) const;

    // What the document asks of its window (CWorkspaceWindow).
    void RemoveAllSelItems() override;
    void AddToSelItems(CDrawObject* object) { m_editor->AddToSelItems(object); }
    bool IsDocumentModified() const override { return m_editor->IsModified(); }
    void SetDocumentModified(bool modified) override { m_editor->SetModified(modified); }
    void SetDocumentTitle(const QString& title) override { setWindowTitle(title); }

    // The editor's commands; the context menu sends them.
    void OnCommand(DWORD command);
    // The context menu at the window point, run modally; the chosen command is carried out.
    void OnRButtonDown(const QPoint& pixel);
    // The property dialog of the one selected object.
    void OnProperties();
    // The property dialog of the object (a double click's, CEditorController::GetPropertiesObject).
    // A lap chart or starting grid given its settings marks the document changed; when its OK left
    // it without a run it takes the printed one again, as it does when the report is loaded.
    void OpenProperties(CDrawObject* object);
    // Runs the context menu in place of the operator (tests): the command chosen, 0 for none.
    using MenuWatcher = std::function<DWORD(QMenu&)>;
    void SetMenuWatcher(MenuWatcher watcher) { m_menuWatcher = std::move(watcher); }
    // Runs a property dialog in place of the operator (tests show it, work it and close it).
    using DialogWatcher = std::function<void(QDialog&)>;
    void SetDialogWatcher(DialogWatcher watcher) { m_dialogWatcher = std::move(watcher); }
    void RepaintWindow() override;
    void SaveSequence();

    // CDrawObjectServices.
    QPoint LayoutToDevice(const QPoint& layout) const override;
    QRect LayoutToDevice(const QRect& layout) const override;
    QPoint GetScrollPosition() const override;
    void InvalidateRect(const QRect& area) override;
    void RemoveObject(CDrawObject* object) override;
    QWidget* GetControlParent() override;
    CTLTextServices* GetTextServices() override { return m_textServices.get(); }
    bool GetPageBands(QRect& header, QRect& footer) const override;
    bool IsOutliningBands() const override { return m_editor->IsEditMode(); }
    bool GetPrintableArea(QRect& area) const override;
    // A continuation copy of a table (never of a copy) on the table's page, among the shared
    // objects, at the point; none for anything else.
    CDrawObject* CreateChild(CDrawObject* parent, const QPoint& at) override;

    // CEditorHost.
    CResultScreen* CurrentPage() override;
    void GetBands(QRect& header, QRect& footer) override;
    void AddSharedObject(std::unique_ptr<CDrawObject> object) override;
    void Invalidate(const QRect& layout, bool erase) override;
    void InvalidateAll() override;
    void ToolReset() override;
    bool OpenColumnEditor(CTable* table) override;
    CEditListCtrl* GetColumnEditor() const { return m_columnEditor.get(); }
    void CloseColumnEditor(CTable* table) override;
    CDrawObject* MakeLinkedCopy(CDrawObject* table, const QPoint& at) override;
    void SetCursorShape(int shape) override;
    void UpdateNow() override;

signals:
    // An object was made with a tool: the preview sets its tool buttons back.
    void toolChanged();
    // The page count may have changed: the preview updates its page display.
    void pagesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnScrollAction(QScrollBar* bar, int action);
    void FillArea(QPainter& dc, const QRect& area) const;
    QPoint VisibleLimit() const;
    int RunDialog(QDialog& dialog);

    std::unique_ptr<CTLTextServices> m_textServices;
    // Made before the document, which empties the selection as it loads.
    std::unique_ptr<CEditorController> m_editor;
    std::unique_ptr<CWorkspace> m_workspace;
    // The column editor list of the table being edited; made for the first table opened.
    std::unique_ptr<CEditListCtrl> m_columnEditor;
    double m_scale = 1.0;
    double m_printFactorX = 1.0;
    double m_printFactorY = 1.0;
    CRMComm* m_client;
    CQRVInterface* m_look;
    MenuWatcher m_menuWatcher;
    DialogWatcher m_dialogWatcher;
};
