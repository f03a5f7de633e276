// CRMLapProgressBar: a narrow strip that shows how far one car has come on its lap: the asphalt
// picture with its chequered finish line, and on it an orange car (an ellipse with a short text of
// the host's) whose front runs from x 32 at 0 % to the finish at 100 %. The single-car qualifying
// bar of the timing window feeds it the percentage (at most 100) and the text; an empty text
// hides the car.
//
// Geometry (display-free, GetCarFront): w = the smaller of the client width and the picture
// width; front x = (int)((w - 32) × percentage / 100) + 32; the car is the ellipse from front -
// 32 to front, the picture's height high. The picture stands at x = client width - picture width,
// but never right of 0: a narrow window shows the picture's right end with the finish line.
//
// Without the picture (it did not load) the bar still paints the look's header colour and the
// car, at the window's height.
//
// Ownership: the look is borrowed and outlives the bar. Threads: the user-interface thread.
#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <string>

#include "platform/Types.h"

class CQRVInterface;

class CRMLapProgressBar : public QWidget {
public:
    static constexpr int kCarLength = 32;

    explicit CRMLapProgressBar(QWidget* parent = nullptr);
    ~CRMLapProgressBar() override;

    // Loads the asphalt picture; stores the look in any case.
    void Initialize(CQRVInterface* look, DWORD bitmapId);
    void SetLapProgress(double percentage);
    void SetLapProgress(const std::string& text);

    double GetLapProgress() const { return m_percentage; }
    const std::string& GetText() const { return m_text; }
    const QImage& GetPicture() const { return m_picture; }

    // Where the picture goes and where the car's front is, for a client width.
    static int GetPictureX(int clientWidth, int pictureWidth);
    static int GetCarFront(int clientWidth, int pictureWidth, double percentage);

    // Paints the bar as the paint handler does, into any painter.
    void PaintBar(QPainter& dc, const QRect& clip) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawAsphalt(QPainter& dc) const;
    void DrawCar(QPainter& dc) const;

    CQRVInterface* m_look = nullptr;
    double m_percentage = 0.0;
    std::string m_text;
    QImage m_picture;
};
