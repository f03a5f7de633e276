// CQRVFlatListCtrl: the flat form of the library's report list (CQRVListCtrl), for lists of very
// many rows that grow at their end (the passing list of a 24-hour race). Rows of one height (at
// least CQRVListCellDelegate::GetRowHeight) over an item model, the vertical scroll bar counting
// rows: a row's place follows from its number alone, so rows appended and the last one shown
// cost only the new rows. (A tree view lays every row out again for each change of the count; a
// table keeps every row's place in its row header and walks them all again after each.) It looks
// and behaves as CQRVListCtrl: whole rows selected by click, Shift, Ctrl and the arrow, page, Home
// and End keys, movable columns (CQRVHeaderCtrl), the text shown while there are no rows, the
// column layout in the profile, the keyboard context-menu point, dragging its rows, export to
// CSV, text or HTML and printing (the code of both forms is CQRVListCtrl's). It shows no sort
// triangles (it serves unsorted lists). Scrolled to its end it shows the last row whole, what is
// left of the page below it.
//
// Painting: rows appended while the rest stays as it is are painted alone (a layout of any other
// change paints the whole page, as a tree does); cells are drawn by CQRVFlatCellDrawer (a
// left-aligned text too long for its cell runs on over the empty cells right of it that have its
// background, as far as it needs: a flag row's name over the passing columns it leaves empty), and the
// scroll bars (CQRVFlatScrollBar) are drawn anew only when their picture changes.
//
// CQRVFlatCellDrawer: the list's cell drawer: the model's background, picture (decoration), text
// colour, font and alignment, the text on one line cut with an ellipsis when it is too wide, the
// selection (and the drop row of a drag) in the palette's highlight. No text layout of the style
// (the item views' default drawer lays out every cell's text anew at every paint).
//
// Ownership: the model is the owner's (setModel); the list owns its header and its cell drawer.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>

#include <string>

#include "controls/ListExport.h"
#include "controls/PerFont.h"
#include "controls/QRVColor.h"
#include "controls/QRVDragDrop.h"
#include "controls/QRVRowDrag.h"

class CQRVHeaderCtrl;
class CQRVInterface;
class CQRVFlatListCtrl;
class QPrinter;

class CQRVFlatCellDrawer : public QStyledItemDelegate {
public:
    explicit CQRVFlatCellDrawer(CQRVFlatListCtrl* list);

    // What a cell shows, read from the model in one call.
    struct SCell {
        QString text;
        QPixmap picture;
        QVariant background;
        QVariant foreground;
        QVariant font;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        bool IsBlank() const { return text.isEmpty() && picture.isNull(); }
    };
    SCell Read(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The width that shows the cell's picture and text whole.
    int GetWholeWidth(const QStyleOptionViewItem& option, const SCell& cell) const;
    // Draws `cell` of list row `row` into option.rect.
    void Paint(QPainter* painter, const QStyleOptionViewItem& option, const SCell& cell, int row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // How many cells were drawn since the drawer was made, and how many of their texts ended in an
    // ellipsis.
    long long GetDrawnCells() const { return m_drawn; }
    long long GetCutTexts() const { return m_cut; }

    // The texts whose widths are kept (the elision test of every cell a paint draws), in each of
    // the fonts kept.
    static constexpr int kMostWidths = 20000;
    static constexpr size_t kMostFonts = 4;

private:
    // The text's width in `font` (whose metrics `metrics` are), measured once: a list that moves
    // on by a row a passing draws the same texts again at every paint, and measuring each again
    // cost as much as drawing it. A font's widths are let go when there are kMostWidths of them,
    // all of them when a font comes past kMostFonts.
    int TextWidth(const QFontMetrics& metrics, const QFont& font, const QString& text) const;

    CQRVFlatListCtrl* m_list;
    mutable long long m_drawn = 0;
    mutable long long m_cut = 0;
    mutable CPerFont<QHash<QString, int>> m_widths{kMostFonts};
};

// CQRVFlatScrollBar: the list's scroll bars, which keep their picture while they look the same:
// a row more in a list of 50,000 moves the handle by less than a pixel, and drawing a bar anew
// costs more than drawing a row.
class CQRVFlatScrollBar : public QScrollBar {
public:
    explicit CQRVFlatScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr)
        : QScrollBar(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the picture shows.
    struct SLook {
        QRect handle;
        QSize size;
        int state = 0;
        bool atMinimum = false;
        bool atMaximum = false;
        qint64 palette = 0;
        qreal ratio = 1;
        bool operator==(const SLook&) const = default;
    };

    QPixmap m_picture;
    SLook m_look;
};

class CQRVFlatListCtrl : public CQRVRowDragView<QAbstractItemView> {
    Q_OBJECT

public:
    explicit CQRVFlatListCtrl(QWidget* parent = nullptr);
    ~CQRVFlatListCtrl() override;

    CQRVHeaderCtrl* GetHeaderCtrl() const { return m_header; }
    CQRVFlatCellDrawer* GetCellDrawer() const { return m_drawer; }
    int GetItemCount() const;
    // The height of every row: a line of the list's font or a picture of the icon size.
    int GetRowHeight() const { return m_rowHeight; }
    // The first row shown (the scroll bar's value) and how many rows the page holds whole.
    int GetTopRow() const;
    int GetRowsInView() const;
    // The row at viewport height `y`, -1 past the rows; the viewport height of a row's top.
    int RowAt(int y) const;
    int RowTop(int row) const;

    void SetEmptyText(const std::string& text);
    const QString& GetEmptyText() const { return m_emptyText; }
    int GetMinColumnWidth() const { return m_minColumnWidth; }

    // As CQRVListCtrl::CheckPoint.
    void CheckPoint(QPoint& point) const;

    void LoadHeaderSetup(const std::string& name);
    void SaveHeaderSetup(const std::string& name);

    // The drag picture: the dragged text at the height of a row.
    void OnCreateDragImage() override;

    // Export and print, as CQRVListCtrl's.
    CListSnapshot GetSnapshot(bool selectedOnly = false) const;
    BOOL ExportToFile(const std::string& title, const std::string& name);
    BOOL ExportChosen(const std::string& title, const std::string& path, int filterIndex);
    BOOL ExportToCSV(const std::string& path) const;
    BOOL ExportToTXT(const std::string& path) const;
    BOOL ExportToHTML(const std::string& path, const std::string& title, const std::string& heading1,
                      const std::string& heading2) const;
    BOOL Print(const std::string& title, const CQRVInterface& look);
    void PrintTo(QPrinter& printer, const std::string& title, const CQRVInterface& look,
                 bool selectedOnly) const;

    void setModel(QAbstractItemModel* model) override;
    // Rows appended since the last layout: the scroll range and those rows; anything else: all.
    void doItemsLayout() override;

    // ---- the view's geometry ----
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    // The vertical scroll range was set again (rows came or went, the size changed): a derived
    // list keeps its place here.
    virtual void OnRowRangeChanged() {}
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QModelIndexList selectedIndexes() const override;
    void scrollContentsBy(int dx, int dy) override;
    // A change of rows off the page repaints nothing; of rows on it, those rows.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

    COLORREF m_backgroundColour = 0xFFFFFF;
    COLORREF m_textColour = 0x000000;
    QString m_emptyText;
    int m_minColumnWidth = 10;
    QFont m_font;

private:
    void UpdateRowHeight();
    void UpdateRowRange();
    void OnRowsInserted(const QModelIndex& parent, int first, int last);
    void OnOtherChange();

    CQRVHeaderCtrl* m_header;
    CQRVFlatCellDrawer* m_drawer;
    int m_rowHeight = 20;
    int m_headerHeight = -1;
    // What the next layout has to show: the rows from m_appendedFrom on (-1 none), or everything.
    int m_appendedFrom = -1;
    bool m_layoutAll = true;
};
