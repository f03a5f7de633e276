#include "controls/QRVMenuStyle.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyleOptionMenuItem>

#include <algorithm>

#include "controls/QRVColor.h"
#include "controls/QRVMenu.h"

namespace {

constexpr int kFrameWidth = 1;

// The menu of a menu object that `widget` is, or null.
const QMenu* OwnedMenu(const QWidget* widget) {
    const auto* menu = qobject_cast<const QMenu*>(widget);
    return menu != nullptr && CQRVMenu::FromHandle(menu) != nullptr ? menu : nullptr;
}

}  // namespace

CQRVMenuStyle* CQRVMenuStyle::Instance() {
    static QPointer<CQRVMenuStyle> instance;
    if (!instance) {
        instance = new CQRVMenuStyle;
        instance->setParent(qApp);
    }
    return instance.data();
}

QSize CQRVMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || item == nullptr || OwnedMenu(widget) == nullptr)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    const QSize measured = CQRVMenu::MeasureItem(item->text, separator, widget->font());
    if (separator)
        return QSize(1, measured.height());
    int width = measured.width() + CQRVMenu::kCheckRoom;
    const qsizetype tab = item->text.indexOf(u'\t');
    if (tab >= 0)
        width -= QFontMetrics(widget->font()).horizontalAdvance(item->text.mid(tab + 1));
    return QSize(std::max(1, width), measured.height());
}

void CQRVMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const QMenu* menu = OwnedMenu(widget);
    if (element != CE_MenuItem || item == nullptr || menu == nullptr || painter == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QAction* action = menu->actionAt(item->rect.center());
    CQRVMenuDrawItem draw;
    draw.rect = item->rect;
    draw.data = CQRVMenu::GetActionData(action);
    draw.text = item->text;
    draw.separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    draw.subMenu = item->menuItemType == QStyleOptionMenuItem::SubMenu;
    DWORD marks = 0;
    bool checked = false;
    if (CQRVMenu::GetActionCheck(action, marks)) {
        checked = (marks & MF_CHECKED) != 0;
        draw.radio = (marks & MF_RADIOCHECK) != 0;
    } else {
        checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
        draw.radio = item->checkType == QStyleOptionMenuItem::Exclusive;
    }
    if ((item->state & State_Selected) != 0)
        draw.state |= ODS_SELECTED;
    if ((item->state & State_Enabled) == 0)
        draw.state |= ODS_GRAYED;
    if (checked)
        draw.state |= ODS_CHECKED;
    draw.underlineMnemonic = styleHint(SH_UnderlineShortcut, option, widget) != 0;
    draw.palette = item->palette;
    draw.font = widget->font();
    CQRVMenu::DrawItem(*painter, draw);
}

int CQRVMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == SH_UnderlineShortcut && OwnedMenu(widget) != nullptr)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int CQRVMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (OwnedMenu(widget) != nullptr) {
        if (metric == PM_MenuPanelWidth)
            return kFrameWidth;
        if (metric == PM_MenuHMargin || metric == PM_MenuVMargin)
            return 0;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void CQRVMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
    if (element == PE_FrameMenu && option != nullptr && painter != nullptr && OwnedMenu(widget) != nullptr) {
        painter->save();
        painter->setPen(QPen(ToQColor(GetSysColor(QPalette::Dark)), kFrameWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
