// CQRVListCellDelegate: the cell drawer of the library's lists (CQRVListCtrl sets it): Qt's own,
// with every row at least GetRowHeight tall. A list of this library (a CQRVListCtrl) that draws
// its cells with a drawer of its own derives that drawer from this one, so that its rows keep the
// same height (console/lists/CorrectionPictureDelegate.h); other item views (icon views, trees,
// tables) keep Qt's drawer as the base of theirs.
//
// GetRowHeight: the least height of a row in which one line of text of a font, centred as the
// item views centre it, shows whole: the accents over capitals ("Ö", "Å") and the descenders
// ("g", "Ç") included. Many fonts' ascent leaves the accents out, and a row only as tall as the
// font's height cuts their dots off.
//
// Painting: as Qt's drawer paints (the style's item picture), but a cell that shows one line of
// text only, left or right in the cell (no picture, check box, selection, focus or cut text; the
// Fusion style), is drawn directly, to the same pixels: the style lays every cell's text out three times at
// every paint, most of a list's paint when all its rows change (a live result list, many times a second).
//
// Threads: the user-interface thread only (the heights are kept per font).
#pragma once

#include <QtWidgets/QStyledItemDelegate>

class QFont;

class CQRVListCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    static int GetRowHeight(const QFont& font);
    // Draws the cell `option` describes (its style option filled in for the cell) as the Fusion
    // style draws it, when it shows one line of text only (see above); false, nothing drawn,
    // for any other cell.
    static bool PaintPlainCell(QPainter* painter, const QStyleOptionViewItem& option);
};
