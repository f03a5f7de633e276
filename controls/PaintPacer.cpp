#include "controls/PaintPacer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include <algorithm>
#include <vector>

namespace {

qint64 Nanoseconds(std::chrono::nanoseconds value) {
    return static_cast<qint64>(value.count());
}

}  // namespace

CPaintPacer::CPaintPacer(QObject* parent) : QObject(parent) {
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CPaintPacer::OnTimer);
}

CPaintPacer::~CPaintPacer() {
    Uninstall();
}

void CPaintPacer::Install() {
    if (m_installed || QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void CPaintPacer::Uninstall() {
    if (!m_installed)
        return;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    m_installed = false;
    m_timer.stop();
    // What was held back is painted now: the windows must not stay unpainted.
    std::vector<const QWidget*> held;
    for (const auto& [window, state] : m_windows)
        if (state.due >= 0)
            held.push_back(window);
    for (const QWidget* window : held)
        Release(m_windows[window]);
    m_windows.clear();
}

int CPaintPacer::GetPaints(const QWidget* window) const {
    const auto found = m_windows.find(window);
    return found != m_windows.end() && found->second.window == window ? found->second.paints : 0;
}

int CPaintPacer::GetWaiting() const {
    return static_cast<int>(std::count_if(m_windows.begin(), m_windows.end(),
                                          [](const auto& entry) { return entry.second.due >= 0; }));
}

bool CPaintPacer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::UpdateRequest || m_releasing || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    SWindow& state = m_windows[widget];
    if (state.window != widget) {
        // New, or another window where one that went used to be.
        state = SWindow();
        state.window = widget;
    }
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 next =
        state.lastStart < 0 ? now : state.lastStart + std::max(Nanoseconds(kFrame), 2 * state.lastLength);
    if (now >= next) {
        state.due = -1;
        return PaintNow(state, watched, event);
    }
    if (state.due < 0) {
        state.due = next;
        ++m_heldBack;
        ArmTimer();
    }
    // Held back: Qt posts no further request for the window until this one has been handled, and
    // every change until then is painted with it.
    return true;
}

bool CPaintPacer::PaintNow(SWindow& state, QObject* watched, QEvent* event) {
    const qint64 start = m_clock.nsecsElapsed();
    state.lastStart = start;
    ++state.paints;
    // Delivered here, so that the paint can be timed; the filters behind this one have nothing to
    // do with an update request.
    const QPointer<QObject> alive(watched);
    watched->event(event);
    if (alive)
        state.lastLength = m_clock.nsecsElapsed() - start;
    return true;
}

void CPaintPacer::Release(SWindow& state) {
    state.due = -1;
    if (state.window.isNull())
        return;
    QEvent request(QEvent::UpdateRequest);
    m_releasing = true;
    PaintNow(state, state.window.data(), &request);
    m_releasing = false;
}

void CPaintPacer::OnTimer() {
    const qint64 now = m_clock.nsecsElapsed();
    std::vector<const QWidget*> due;
    for (auto at = m_windows.begin(); at != m_windows.end();) {
        if (at->second.window.isNull()) {
            at = m_windows.erase(at);
            continue;
        }
        if (at->second.due >= 0 && at->second.due <= now)
            due.push_back(at->first);
        ++at;
    }
    for (const QWidget* window : due) {
        auto found = m_windows.find(window);
        if (found != m_windows.end())
            Release(found->second);
    }
    ArmTimer();
}

void CPaintPacer::ArmTimer() {
    qint64 soonest = -1;
    for (const auto& [window, state] : m_windows)
        if (state.due >= 0 && (soonest < 0 || state.due < soonest))
            soonest = state.due;
    if (soonest < 0) {
        m_timer.stop();
        return;
    }
    const qint64 wait = std::max<qint64>(0, soonest - m_clock.nsecsElapsed());
    // Rounded up: a timer that fires early would find nothing due.
    m_timer.start(static_cast<int>((wait + 999999) / 1000000));
}
