/*
 * Names the next route without any discovery: start(), retry() and continueOffline() all end in
 * finish(), which reads the stored onboarding flag.
 */
#include "standins/stand_ins.h"

#include "activity/local_store.h"

void BootStandIn::start() {
    if (m_started)
        return;
    m_started = true;
    finish();
}

void BootStandIn::retry() {
    if (m_failed) {
        m_failed = false;
        Q_EMIT failedChanged();
    }
    // Without this reset, start() would return at its guard.
    m_started = false;
    start();
}

void BootStandIn::continueOffline() {
    finish();
}

void BootStandIn::finish() {
    const bool onboarded = LocalStore::instance().onboardingDone();
    m_nextRoute = onboarded ? QStringLiteral("/HomeScreen") : QStringLiteral("/Onboarding");
    Q_EMIT nextRouteChanged();
}
