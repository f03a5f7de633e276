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
// Threads: the user-interface thread only (the heights are kept per font).
#pragma once

#include <QtWidgets/QStyledItemDelegate>

class QFont;

class CQRVListCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static int GetRowHeight(const QFont& font);
};
