// CQRVHeaderCtrl: the header of the library's report lists. Columns move by a drag of its own:
// while a caption is dragged, a floating picture of it (raised, in a gradient, with its picture)
// follows the cursor and two red arrows above and below the header mark the gap where it will
// land; on release the column order changes (CListLayout::MoveToGap). An owner may refuse the
// start or the end of a drag (SetDragVeto). Captions may carry a picture of the header's picture
// list on their right (the list's sort triangles).
//
// CQRVHeaderDragWnd is the floating caption picture, CQRVHeaderDropWnd the pair of arrows; the
// header owns both while they exist.
//
// Threads: the user-interface thread only.
#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QHeaderView>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "controls/QRVColor.h"

// Format flags of a header item.
inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_IMAGE = 0x0800;
inline constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
inline constexpr int HDF_BITMAP = 0x2000;
inline constexpr int HDF_STRING = 0x4000;

// A copy of one header item, as the drag picture draws it.
struct CQRVHeaderItem {
    QString text;
    int format = HDF_LEFT | HDF_STRING;
    int picture = -1;
    QPixmap bitmap;
};

class CQRVHeaderCtrl;

class CQRVHeaderDragWnd : public QWidget {
public:
    CQRVHeaderDragWnd();
    // Shows the picture of `item` over `screenRect`.
    virtual BOOL Create(const QRect& screenRect, CQRVHeaderCtrl* header, int item,
                        const CQRVHeaderItem* copy);
    virtual void OnDraw(QPainter& dc);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CQRVHeaderCtrl* m_header = nullptr;
    int m_item = -1;
    const CQRVHeaderItem* m_copy = nullptr;
};

class CQRVHeaderDropWnd : public QWidget {
public:
    explicit CQRVHeaderDropWnd(COLORREF colour);
    // Arrows for a header of `headerHeight` pixels: 12 wide, 20 higher than the header.
    virtual BOOL Create(int headerHeight);
    // Centres the arrows on (x, y), in screen coordinates.
    void SetPosition(QPoint screenPoint);
    int GetWindowHeight() const { return m_height; }

private:
    COLORREF m_colour;
    int m_height = 0;
};

class CQRVHeaderCtrl : public QHeaderView {
    Q_OBJECT

public:
    explicit CQRVHeaderCtrl(QWidget* parent = nullptr);
    ~CQRVHeaderCtrl() override;

    // The header's own sort mark, which the drag picture draws.
    void SetSortColumn(int column, int direction);
    int GetSortColumn(int* direction = nullptr) const;

    // Columns may be dragged (the drag-and-drop style).
    void SetDragDrop(bool enabled) { m_dragDrop = enabled; }
    // Called with the dragged column when a drag starts and when it ends; true refuses (no picture,
    // or no move).
    void SetDragVeto(std::function<bool(int)> beginDrag, std::function<bool(int)> endDrag);

    // The header's picture list; the size of picture 0 is taken as the picture size.
    void SetImageList(std::vector<QPixmap> pictures);
    // Picture `picture` on the right of column `logical`'s caption; -1 = none.
    void SetItemPicture(int logical, int picture);
    CQRVHeaderItem GetItem(int logical) const;

    // The column order as a list shows it: for each display position, the column there.
    std::vector<int> GetOrderArray() const;
    void SetOrderArray(const std::vector<int>& order);

    // Marks gap `gap` with the arrows (-1 or out of range: none); answers the gap.
    int SetHotDivider(int gap);
    // The same for the gap nearest to `screenPoint`.
    int SetHotDividerAt(QPoint screenPoint);
    int GetHotDivider() const { return m_hotDivider; }
    const CQRVHeaderDropWnd* GetDropWnd() const { return m_dropWnd.get(); }
    const CQRVHeaderDragWnd* GetDragWnd() const { return m_dragWnd.get(); }
    bool IsDragging() const { return m_dragging; }

    // Draws the parts of `item` (picture, text, sort triangle, bitmap) into `rect`.
    virtual void DrawHeaderItem(QPainter& dc, QRect rect, const CQRVHeaderItem& item, bool sorted,
                                int direction);

    int GetMargin() const { return m_margin; }
    COLORREF GetLightColour() const { return m_lightColour; }
    COLORREF GetShadowColour() const { return m_shadowColour; }
    COLORREF GetTextColour() const { return m_textColour; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // The caption's size with the room of the sort mark and the picture this header draws
    // beside it.
    QSize sectionSizeFromContents(int logicalIndex) const override;
    // Widens column `logical` to that size when it is narrower (a mark just put on it).
    void WidenToMark(int logical);
    // The caption cut to its column with "..." at its end, so the style never clips it.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

    void OnLButtonDown(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void OnLButtonUp(QMouseEvent* event);

private:
    void HitTest(QPoint point);
    int GapAt(QPoint point) const;
    int DrawPicture(QPainter& dc, const CQRVHeaderItem& item, QRect rect, bool right);
    int DrawBitmap(QPainter& dc, const CQRVHeaderItem& item, QRect rect, bool right);
    int DrawText(QPainter& dc, const CQRVHeaderItem& item, QRect rect, int alignment);
    int DrawArrow(QPainter& dc, QRect rect, bool right, int direction);

    int m_margin = 6;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_arrowWidth = 8;
    int m_arrowHeight = 8;
    int m_hitItem = -1;
    int m_hitPosition = -1;
    bool m_hitOnDivider = false;
    CQRVHeaderItem m_itemCopy;
    bool m_trackingDivider = false;
    int m_hotDivider = -1;
    COLORREF m_arrowColour = RGB(255, 0, 0);
    std::unique_ptr<CQRVHeaderDropWnd> m_dropWnd;
    bool m_dragging = false;
    std::unique_ptr<CQRVHeaderDragWnd> m_dragWnd;
    bool m_leftDown = false;
    QPoint m_buttonPoint;
    int m_sortDirection = 0;
    int m_sortColumn = -1;
    COLORREF m_lightColour = 0xF0F0F0;
    COLORREF m_shadowColour = 0x808080;
    COLORREF m_textColour = 0x000000;
    bool m_dragDrop = false;
    std::function<bool(int)> m_beginDragVeto;
    std::function<bool(int)> m_endDragVeto;
    std::vector<QPixmap> m_pictures;
    std::map<int, int> m_itemPictures;
};
