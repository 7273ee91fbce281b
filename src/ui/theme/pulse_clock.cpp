#include "pulse_clock.h"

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
    connect(user, &QObject::destroyed, this, [this, user] {
        m_users.remove(user);
        update();
    });
    update();
}

void PulseClock::release(QObject *user) {
    if (!m_users.remove(user))
        return;
    disconnect(user, &QObject::destroyed, this, nullptr);
    update();
}

double PulseClock::triangle(double elapsedMs, double halfPeriodMs) {
    if (!(halfPeriodMs > 0) || !(elapsedMs > 0))
        return 0;
    const double t = std::fmod(elapsedMs, 2 * halfPeriodMs) / halfPeriodMs;
    return t <= 1 ? t : 2 - t;
}

void PulseClock::tick() {
    m_now = double(m_clock.elapsed());
    Q_EMIT nowChanged();
}

void PulseClock::update() {
    const bool wanted = !m_users.isEmpty();
    if (wanted == m_timer.isActive())
        return;
    if (wanted) {
        tick();
        m_timer.start();
    } else {
        m_timer.stop();
    }
    Q_EMIT runningChanged();
}
