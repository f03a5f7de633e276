// CCorrectionPictureDelegate: puts the correction picture in front of the text of a corrected cell
// of a result list; otherwise the library's list cell drawer. The list says which cells are
// corrected (HasCorrectionPicture(row, column)) and holds the pictures (GetImages()); the
// delegate is made by and parented to the list.
// Threads: the user-interface thread.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "controls/QRVListCellDelegate.h"

template <class List>
class CCorrectionPictureDelegate : public CQRVListCellDelegate {
public:
    CCorrectionPictureDelegate(List* list, int picture)
        : CQRVListCellDelegate(list), m_list(list), m_picture(picture) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        CQRVListCellDelegate::initStyleOption(option, index);
        if (!m_list->HasCorrectionPicture(index.row(), index.column()))
            return;
        const QPixmap picture = m_list->GetImages().GetPixmap(m_picture);
        if (picture.isNull())
            return;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon(picture);
        option->decorationSize = picture.size();
    }

private:
    List* m_list;
    int m_picture;
};
