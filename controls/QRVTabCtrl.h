// CQRVTabCtrl: the tab bar of the console's dialogs, drawn by the program in flat colours: the
// style draws each tab's edges, and inside them the bar fills the tab with its background colour
// and draws the tab's picture (from the bar's picture list) and its text. Tabs sit at
// the top, or at the bottom for a bar of a South shape (SetBottomTabs); the picture and the text
// of the selected tab sit a little lower or further in, so that it stands out.
//
// Ownership: the picture list is not owned and must outlive the bar. Threads: the user-interface
// thread only.
#pragma once

#include <QtWidgets/QTabBar>

#include <vector>

#include "controls/QRVColor.h"

class CQRVImageList;

class CQRVTabCtrl : public QTabBar {
    Q_OBJECT

public:
    explicit CQRVTabCtrl(QWidget* parent = nullptr);
    ~CQRVTabCtrl() override;

    // Tabs at the bottom (QTabBar::RoundedSouth) or at the top (RoundedNorth).
    void SetBottomTabs(bool bottom);
    bool IsBottomTabs() const { return m_bottomTabs; }

    void SetBkColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_backgroundColour; }
    COLORREF GetTextColor() const { return m_textColour; }

    void SetImageList(const CQRVImageList* pictures);
    // The picture of tab `index` from the picture list; -1 = none.
    void SetItemImage(int index, int picture);
    int GetItemImage(int index) const;

    // Where a tab's text rectangle and its picture go, for the tab's rectangle `tab`.
    static QRect GetTextRect(const QRect& tab, bool selected, bool bottomTabs);
    static QPoint GetPicturePosition(const QRect& tab, bool selected, bool bottomTabs);

    // Draws tab `index`.
    void DrawItem(QPainter& dc, int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    COLORREF m_backgroundColour;
    COLORREF m_textColour;
    bool m_bottomTabs = false;
    const CQRVImageList* m_pictures = nullptr;
    std::vector<int> m_images;
};
