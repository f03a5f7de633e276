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
// The preview that holds the window hears of a tool change (toolChanged) and of a change of the
// page count (pagesChanged).
//
// Ownership: the window owns its document; the client, the look and the printers are lent and
// outlive it. Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QAbstractScrollArea>

#include <memory>

#include "console/print/DrawObjectServices.h"
#include "console/print/MainWndGeometry.h"
#include "controls/QRVColor.h"

class CPrinterAccess;
class CQRVInterface;
class CRMComm;
class CTLTextServices;
class CWorkspace;
class QPaintDevice;
class QPainter;

class CMainWnd : public QAbstractScrollArea, public CDrawObjectServices {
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
    void SetPrintScale(const QPaintDevice& printer);
    QRect ConvertRect(const QRect& layout) const override;
    int GetUseBlackHeader() const override;
    CFileServices* GetFileServices() override;

    double GetScale() const { return m_scale; }
    void SetScale(double scale);
    QPoint GetScroll() const;
    CMainWndGeometry::SScrollBar GetHorizontalBar() const;
    CMainWndGeometry::SScrollBar GetVerticalBar() const;
    double GetPrintFactorX() const { return m_printFactorX; }
    double GetPrintFactorY() const { return m_printFactorY; }
    // The rubber band being drawn (layout units, edges); empty when none.
    void SetBandRect(const QRect& band) { m_band = band; }
    void SetEditMode(bool on) { m_editMode = on; }
    int GetTool() const { return m_tool; }
    void SetTool(int tool);

    // What the document asks of its window.
    void RemoveAllSelItems();
    bool IsDocumentModified() const { return m_modified; }
    void SetDocumentModified(bool modified) { m_modified = modified; }
    void RepaintWindow();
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
    bool IsOutliningBands() const override { return m_editMode; }
    // A continuation copy of a table (never of a copy) on the table's page, among the shared
    // objects, at the point; none for anything else.
    CDrawObject* CreateChild(CDrawObject* parent, const QPoint& at) override;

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

private:
    void OnScrollAction(QScrollBar* bar, int action);
    void FillArea(QPainter& dc, const QRect& area) const;

    std::unique_ptr<CTLTextServices> m_textServices;
    std::unique_ptr<CWorkspace> m_workspace;
    double m_scale = 1.0;
    double m_printFactorX = 1.0;
    double m_printFactorY = 1.0;
    QRect m_band;
    bool m_editMode = false;
    bool m_modified = false;
    int m_tool = 0;
};
