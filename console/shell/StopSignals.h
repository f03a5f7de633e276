// CStopSignals: SIGINT and SIGTERM end the console in order, as the operator's File Exit does,
// without the exit question (Ctrl+C in the terminal, or `scripts/run` stopping it).
//
// A signal handler may do almost nothing, so the handler only writes one byte to a socket pair;
// the user-interface thread reads it through a QSocketNotifier and calls the stop function there.
// One object a process; it restores the previous handlers when it goes.
//
// Threads: made, used and destroyed on the user-interface thread; the handler runs on any thread.
#pragma once

#include <QtCore/QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class CStopSignals : public QObject {
    Q_OBJECT

public:
    // `stop` runs on the user-interface thread once for each signal that arrives.
    explicit CStopSignals(std::function<void()> stop);
    ~CStopSignals() override;

    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // False when the handlers could not be installed (the console then stops only from its menu).
    bool IsInstalled() const { return m_notifier != nullptr; }

private:
    void OnReadable();

    std::function<void()> m_stop;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
