// CQRVStatic: the static text (and picture) control of the console's dialogs. It paints in its
// own colours, can show a PNG picture of the resources with its text over it, and repaints
// cleanly when its text changes over a background that the parent draws.
//
// Painting:
//  - without a picture: a plain label in the text colour, filled with the background colour
//    (until set, the system's button text and button face colours);
//  - with a picture: the picture at the left edge (at the right edge when the alignment has
//    Qt::AlignRight), in its own size with its transparency, and nothing behind it, so the
//    parent's background shows around it. Only after SetBGColor is the text drawn over it: in
//    the text colour and the custom font (else the control's font), in the rectangle 11 pixels
//    from the left and 4 from the top, without mnemonic processing, as one line centred
//    vertically, or word-wrapped from the top when the label wraps words.
//
// A click releases the Clicked signal (the parent's command for the control).
//
// Ownership: the control owns its picture; the custom font is not owned and must outlive the
// control (usually a font of the shared look). Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QLabel>

#include <memory>
#include <string>

#include "controls/QRVColor.h"
#include "platform/Types.h"

class CPngImage;
class CQRVFont;

class CQRVStatic : public QLabel {
    Q_OBJECT

public:
    explicit CQRVStatic(QWidget* parent = nullptr);
    CQRVStatic(const QString& text, QWidget* parent);
    ~CQRVStatic() override;

    // CLR_SYSTEM: the system's button text colour. Repaints.
    void SetFGColor(COLORREF colour);
    // CLR_SYSTEM: the system's button face colour. Marks the background as set. Repaints.
    void SetBGColor(COLORREF colour);
    // Used for text over a picture; null for the control's own font. No repaint.
    void SetCustomFont(const CQRVFont* font);
    // Replaces the picture by the PNG resource `resourceId`; a resource that cannot be loaded
    // leaves an empty picture (0 × 0, draws nothing). No repaint.
    void SetPNG(DWORD resourceId);
    // Sets the text (program text, code page 1252) and has the parent repaint the control's area,
    // background first. Returns 1, or 0 when the control has no parent (then only the control
    // repaints).
    int SetWindowText(const std::string& text);

    COLORREF GetFGColor() const { return m_textColor; }
    COLORREF GetBGColor() const { return m_backgroundColor; }
    bool IsBackgroundSet() const { return m_backgroundSet; }
    const CQRVFont* GetCustomFont() const { return m_customFont; }
    // Null before SetPNG.
    const CPngImage* GetPicture() const { return m_picture.get(); }
    int GetPictureWidth() const { return m_pictureWidth; }
    int GetPictureHeight() const { return m_pictureHeight; }

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyColours();

    const CQRVFont* m_customFont = nullptr;
    COLORREF m_backgroundColor;
    COLORREF m_textColor;
    bool m_backgroundSet = false;
    std::unique_ptr<CPngImage> m_picture;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
};
