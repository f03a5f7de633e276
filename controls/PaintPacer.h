// CPaintPacer: the application-wide event filter that paints each window at most once a frame.
// Qt paints a window in one pass for everything made dirty since its last pass (the window's
// update request); a burst of changes that reaches the event loop piecemeal (passings at hundreds
// a second) would otherwise paint every view once for each of them. The pacer holds a window's
// update request back until a frame has passed since its last paint and sends it then: every
// change in between is painted in that one pass, whatever the rate of the changes.
//
// The frame is kFrame (about 60 paints a second), or as long as the window's last paint took
// when that was longer: painting then takes at most half of the user-interface thread and the
// rest stays for the messages and the operator's input. Only update requests are paced; a window
// that is shown, exposed or resized paints at once as Qt decides, and a paint asked for with
// repaint() while the thread does not return to its event loop still happens once a frame.
//
// Ownership: the program owns the pacer and installs it on its application (Install); windows
// are watched without being owned (a window that goes is forgotten).
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <chrono>
#include <unordered_map>

class CPaintPacer : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit CPaintPacer(QObject* parent = nullptr);
    ~CPaintPacer() override;

    // Installs the filter on the application (once) / removes it; a request held back then goes
    // at once.
    void Install();
    void Uninstall();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The paints of `window` let through since it was first seen, and the requests held back.
    int GetPaints(const QWidget* window) const;
    int GetHeldBack() const { return m_heldBack; }
    // How many windows wait for their frame.
    int GetWaiting() const;

private:
    struct SWindow {
        QPointer<QWidget> window;
        // When the last paint started and how long it took, on m_clock.
        qint64 lastStart = -1;
        qint64 lastLength = 0;
        // The time its held-back request is due; -1 for none.
        qint64 due = -1;
        int paints = 0;
    };

    // The window's paint now, timed.
    bool PaintNow(SWindow& state, QObject* watched, QEvent* event);
    void OnTimer();
    void ArmTimer();
    void Release(SWindow& state);

    QElapsedTimer m_clock;
    QTimer m_timer;
    // By window; a node map, so that a window's state stays put while a paint adds another.
    std::unordered_map<const QWidget*, SWindow> m_windows;
    bool m_installed = false;
    bool m_releasing = false;
    int m_heldBack = 0;
};
