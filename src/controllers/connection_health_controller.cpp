/*
 * Probes the service at start and on request, and turns the outcome into label text. The probe is
 * a coroutine, so control returns to the caller while it waits. A busy flag turns overlapping
 * checks away, and change signals announce the flag and the outcome.
 */
#include "controllers/connection_health_controller.h"

#include "client/static.h"
#include "controllers/locale_controller.h"
#include "i18n/app_translations.h"

#include <QPointer>

ConnectionHealthController::ConnectionHealthController(LatencyTester *tester, QObject *parent)
    : QObject(parent), m_tester(tester ? tester : &LatencyTester::instance()) {}

void ConnectionHealthController::onInit() {
    // The label is read in the current language; a switch re-reads it.
    if (ServiceLocator::isRegistered<LocaleController>())
        connect(LocaleController::to(), &LocaleController::localeChanged, this,
                &ConnectionHealthController::resultChanged);
    check();
}

void ConnectionHealthController::setChecking(bool checking) {
    if (m_checking == checking)
        return;
    m_checking = checking;
    Q_EMIT checkingChanged();
}

QCoro::Task<> ConnectionHealthController::check() {
    if (m_checking)
        co_return;
    setChecking(true);
    QPointer<ConnectionHealthController> self(this);
    LatencyResult outcome;
    try {
        outcome = co_await m_tester->probeUrl(Static::baseUrl);
    } catch (...) {
        // Without this, one thrown probe would leave the flag set and block later checks; the
        // previous result stays.
        if (self)
            self->setChecking(false);
        throw;
    }
    if (!self)
        co_return;
    m_result = outcome;
    // Announced before the flag drops, so a slot that sees checking become false already reads the
    // new result.
    Q_EMIT resultChanged();
    setChecking(false);
}

QString latencyLabel(const LatencyResult &result) {
    if (!result.ok)
        return AppTranslations::text(result.gradeKey());
    return AppTranslations::text(result.gradeKey(),
                                 {{QStringLiteral("ms"), QString::number(result.latencyMs.value_or(0))}});
}
