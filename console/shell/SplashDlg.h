// CSplashDlg: the shaped picture window the console shows on every start, after it has found or
// started the timing server and before it connects. It shows the product picture with the
// version, the build and the release label, takes the outline of a mask picture as its shape, sits
// in the middle of the screen and closes itself after five seconds; Enter and Escape do nothing.
//
// The window's controls keep the template's places (dialog units of the template font), growing
// only where a text would not fit. BitmapToRegion and GetCentredPosition decide the shape and the
// place without a display.
//
// Ownership: the look is not owned and outlives the window. Threads: the user-interface thread.
#pragma once

#include <QtGui/QRegion>
#include <QtWidgets/QDialog>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "controls/QRVColor.h"
#include "platform/Types.h"

class CPackage;
class CQRVInterface;
class QLabel;
class QTimer;

class CSplashDlg : public QDialog {
public:
    static constexpr DWORD kTemplateId = 155;
    // Control ids of the template.
    static constexpr int kIdPicture = 217;
    static constexpr int kIdDescription = 214;
    static constexpr int kIdCopyright = 215;
    static constexpr int kIdVersion = 180;
    static constexpr int kIdBuild = 181;
    static constexpr int kIdRelease = 233;
    // Timer 100 ends the window after five seconds.
    static constexpr int kTimerId = 100;
    static constexpr std::chrono::milliseconds kShowTime{5000};
    // Only pure white is outside the shape.
    static constexpr COLORREF kKeyColour = 0xFFFFFF;
    static constexpr COLORREF kTolerance = 0x101010;
    // Rectangles collected before they are united into the region made so far.
    static constexpr int kRegionChunk = 2000;

    // `look` may be null (the controls keep the application's fonts then).
    CSplashDlg(QWidget* parent, CQRVInterface* look);
    ~CSplashDlg() override;

    // How long the window shows (tests shorten it).
    void SetShowTime(std::chrono::milliseconds time) { m_showTime = time; }

    // Runs once, as the window first shows: starts the timer, shows the picture, shapes and
    // centres the window, sets the fonts and the texts.
    BOOL OnInitDialog();
    // Shapes the window by the mask and centres it on the screen; without a region the window
    // keeps its size and place.
    void Setup(const QImage& mask);

    // The region of every pixel of `bitmap` that is not transparent: a pixel is transparent when
    // each of its colour channels lies between the key's value and the key's value plus the
    // tolerance's (at most 255); colours as 0x00BBGGRR. Rows are walked top down, each run of
    // non-transparent pixels is one rectangle one pixel high, and every `chunk` rectangles are
    // united into the region made so far. std::nullopt for a null bitmap.
    static std::optional<QRegion> BitmapToRegion(const QImage& bitmap, COLORREF key, COLORREF tolerance,
                                                 int chunk = kRegionChunk);
    // Where a window of `window` size sits centred on a screen of `screen` size: each half
    // truncated towards zero.
    static QPoint GetCentredPosition(const QSize& screen, const QSize& window);
    // The product texts on the product picture, shared with the about box, whose controls carry
    // the same ids and places: the look's bold font for the description and the version, its
    // normal font for the notice and the build (without an initialised look the fonts stay);
    // version, build, the translated notice and the release label; each text grown to fit, version
    // and build on one line that ends where the template's build ends.
    static void ShowProductTexts(const std::function<QLabel*(int id)>& control, const CQRVInterface* look,
                                 const CPackage& package);

    // The control of that id, or null.
    QLabel* GetControl(int id) const;

    // Enter and Escape end nothing; only the timer does.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* AddControl(int id, const QRect& units);

    CQRVInterface* m_look;
    std::chrono::milliseconds m_showTime = kShowTime;
    bool m_initialized = false;
    QTimer* m_timer = nullptr;
    std::map<int, QLabel*> m_controls;
};
