// CQRVGroupCtrl: the group box of the console's dialogs, drawn by the program: a frame in one
// colour with a caption band across its top (the band in the system menu colour, outlined in the
// frame colour, the caption in black and the look's bold font, 5 pixels in from the left). The
// area below the band is left to the parent, so the group never hides what the dialog paints.
//
// Ownership: the look is not owned and must outlive the control; set it (Initialize) before the
// control is first painted. Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QWidget>

#include "controls/QRVColor.h"

class CQRVInterface;

class CQRVGroupCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CQRVGroupCtrl(QWidget* parent = nullptr);
    ~CQRVGroupCtrl() override;

    // Stores the look and the caption; no repaint.
    void Initialize(CQRVInterface* look, const QString& caption);
    // Repaints.
    void SetCaption(const QString& caption);
    // No repaint (set while laying out, before painting).
    void SetCaptionHeight(int height);
    void SetFrameColor(COLORREF colour);
    // Pixels of frame; 0 draws no frame (the caption band stays).
    void SetFrameWidth(int width);

    const QString& GetCaption() const { return m_caption; }
    int GetCaptionHeight() const { return m_captionHeight; }
    COLORREF GetFrameColor() const { return m_frameColour; }
    int GetFrameWidth() const { return m_frameWidth; }

    // Paints the frame, band and caption over a client area of `size`.
    static void Paint(QPainter& dc, const QSize& size, const QString& caption, int captionHeight,
                      COLORREF frameColour, int frameWidth, const CQRVInterface* look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CQRVInterface* m_look = nullptr;
    COLORREF m_frameColour = RGB(189, 190, 206);
    int m_frameWidth = 1;
    QString m_caption;
    int m_captionHeight = 18;
};
