/*
 * Keeps a set of users and runs one coarse timer while at least one of them counts as on screen.
 * Holding, releasing, window changes and window visibility events all end in update(), which alone
 * starts or stops the timer. Each tick copies the elapsed time into the value that bindings read.
 */
#include "pulse_clock.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

PulseClock::PulseClock(QObject *parent) : QObject(parent) {
    m_clock.start();
    m_timer.setInterval(kStepMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PulseClock::tick);
}

void PulseClock::hold(QObject *user) {
    if (!user || m_users.contains(user))
        return;
    m_users.insert(user);
    // The user leaves the set before update() runs, so onScreen() never casts an object that is
    // being destroyed.
    connect(user, &QObject::destroyed, this, [this, user] {
        m_users.remove(user);
        update();
    });
    if (auto *item = qobject_cast<QQuickItem *>(user)) {
        // An item may be held before it has a window; watch() ignores null, and this picks the
        // window up later.
        connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
            watch(window);
            update();
        });
        watch(item->window());
    }
    update();
}

void PulseClock::release(QObject *user) {
    if (!m_users.remove(user))
        return;
    // Drops the connections made in hold(); otherwise a second hold() would add them again.
    disconnect(user, nullptr, this, nullptr);
    update();
}

double PulseClock::triangle(double elapsedMs, double halfPeriodMs) {
    // The negated tests also turn NaN into 0. With halfPeriodMs 1000, elapsedMs 1500 gives t = 1.5
    // and returns 0.5.
    if (!(halfPeriodMs > 0) || !(elapsedMs > 0))
        return 0;
    const double t = std::fmod(elapsedMs, 2 * halfPeriodMs) / halfPeriodMs;
    return t <= 1 ? t : 2 - t;
}

void PulseClock::tick() {
    m_now = double(m_clock.elapsed());
    Q_EMIT nowChanged();
}

void PulseClock::watch(QQuickWindow *window) {
    if (!window || m_windows.contains(window))
        return;
    m_windows.insert(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] { m_windows.remove(window); });
}

bool PulseClock::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // Judged once the window has taken its new state.
        QMetaObject::invokeMethod(this, &PulseClock::update, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool PulseClock::onScreen(QObject *user) const {
    auto *item = qobject_cast<QQuickItem *>(user);
    if (!item)
        return true;
    const QQuickWindow *window = item->window();
    return window && window->isExposed() && window->visibility() != QWindow::Minimized &&
           window->visibility() != QWindow::Hidden;
}

void PulseClock::update() {
    const bool wanted =
        std::any_of(m_users.cbegin(), m_users.cend(), [this](QObject *u) { return onScreen(u); });
    if (wanted == m_timer.isActive())
        return;
    if (wanted) {
        // m_clock runs on while the timer is stopped, so now is brought up to date before the
        // first timeout.
        tick();
        m_timer.start();
    } else {
        m_timer.stop();
    }
    Q_EMIT runningChanged();
}
