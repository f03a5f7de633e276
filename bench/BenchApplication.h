// The one application object of the benchmark program, shared by every benchmark with windows
// (Qt allows one per process). It also times every event it hands out from its event loop, for the
// benchmarks that measure how busy the user-interface thread is.
#pragma once

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>

class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        // Only the events of the loop itself count, not the ones handled inside them.
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        const auto start = std::chrono::steady_clock::now();
        const bool handled = QApplication::notify(receiver, event);
        const auto spent = std::chrono::steady_clock::now() - start;
        --m_depth;
        if (m_measuring) {
            busy += spent;
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::nanoseconds>(spent));
        }
        return handled;
    }
    void Measure(bool on) {
        m_measuring = on;
        busy = {};
        longest = {};
    }
    std::chrono::nanoseconds busy{};
    std::chrono::nanoseconds longest{};

private:
    int m_depth = 0;
    bool m_measuring = false;
};

// Runs `work` from inside a running event loop, as the console's windows always run (some of them
// put off work to the loop's next turns only while one runs).
template <class Work>
void InEventLoop(Work work) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        work();
        loop.quit();
    });
    loop.exec();
}

// Made on first use, offscreen unless QT_QPA_PLATFORM says otherwise.
inline TimedApplication& BenchApplication() {
    static TimedApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tarvex_bench";
        static char* argv[] = {name, nullptr};
        return new TimedApplication(argc, argv);
    }();
    return *application;
}
