// CQRVInfoCtrl: the heading strip at the top of a dialog: a white tab on the left with a title
// (dark red over a white shadow) and an optional picture, a slanted edge, a thin white strip along
// the top to the right edge, and a second line of explanation right of the tab.
//
// Text: the part before the first line feed (less the carriage return in front of it) is the
// title, everything after it, with every CR LF taken out, the second line. A title that comes
// out empty (no line feed, or at most one character before it) gives way to the second line,
// which then shows as the title.
//
// Ownership: the look is not owned and must outlive the control; set it (Initialize) before the
// control first paints. The picture is owned and lives as long as the control.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QPolygon>
#include <QtWidgets/QWidget>

#include <memory>

#include "platform/Types.h"

class CPngImage;
class CQRVInterface;

class CQRVInfoCtrl : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumTabWidth = 150;
    // The tab's height: it reaches down to y 24; its texts are centred in 0 … 25.
    static constexpr int kTabBottom = 25;

    struct Texts {
        QString title;
        QString secondLine;
    };
    // Where the parts of the control go in a client rectangle.
    struct Layout {
        int tabWidth;          // without the 15 pixels of the tab's right margin
        QRect backgroundRect;  // filled with the grey band before the tab covers it
        QPolygon tab;          // six corners
        QRect titleRect;
        QRect secondLineRect;
    };

    explicit CQRVInfoCtrl(QWidget* parent = nullptr);
    ~CQRVInfoCtrl() override;

    void Initialize(CQRVInterface* look);
    // Stores the text and repaints the control and the parent behind it.
    void SetWindowText(const QString& text);
    const QString& GetWindowText() const { return m_text; }
    // Loads the PNG resource as the picture left of the title; returns what the loading returns.
    BOOL SetPng(DWORD resourceId);
    const CPngImage* GetPng() const { return m_picture.get(); }

    void SetMinimumTabWidth(int width) { m_minimumTabWidth = width; }
    int GetMinimumTabWidth() const { return m_minimumTabWidth; }

    static Texts SplitText(const QString& text);
    // `titleExtent`: the title's width in the look's title measuring font; `pictureWidth` 0
    // without a picture.
    static Layout GetLayout(const QRect& client, int titleExtent, int pictureWidth, int minimumTabWidth);

    // Paints the whole control into `client`.
    void Paint(QPainter& dc, const QRect& client) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CQRVInterface* m_look = nullptr;
    QString m_text;
    std::unique_ptr<CPngImage> m_picture;
    int m_minimumTabWidth = kMinimumTabWidth;
};
