// CQRVMenuStyle: the style of the menu objects' popups. It measures and draws their items through
// CQRVMenu::MeasureItem and CQRVMenu::DrawItem, frames the popup, and leaves everything else, and
// every other widget, to the application's style.
//
// Qt gives the style no item record, so drawing finds the item by its rectangle (the menu's
// actionAt) and the record through the item. Sizes allow for what QMenu adds on its own: it
// widens the column by the widest accelerator text, so an item's accelerator is taken off its
// measured width; and it adds nothing for the check-mark room the window system gives every
// owner-drawn item, so that room is added.
//
// Ownership: one instance for the process (Instance), made on first use and owned by the
// application object. Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QProxyStyle>

class CQRVMenuStyle : public QProxyStyle {
public:
    static CQRVMenuStyle* Instance();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    // A menu object's popup has a one-pixel frame in the shadow colour, right around its items, as
    // the window system gives every popup.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // No item of a menu object underlines its mnemonic letter (a typed letter still picks it):
    // few texts mark one, and a menu where one entry in many shows a mark looks unlike the rest.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    CQRVMenuStyle() = default;
};
