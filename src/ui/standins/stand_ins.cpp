#include "standins/stand_ins.h"

#include "platform/pref_store.h"

#include <QStringList>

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
    m_started = false;
    start();
}

void BootStandIn::continueOffline() {
    finish();
}

void BootStandIn::finish() {
    const bool onboarded =
        StorageManager::prefs &&
        StorageManager::prefs->getBool(QStringLiteral("ombrel_onboarding_done")).value_or(false);
    m_nextRoute = onboarded ? QStringLiteral("/HomeScreen") : QStringLiteral("/Onboarding");
    Q_EMIT nextRouteChanged();
}

bool LocaleStandIn::isRtl() const {
    return m_locale == QLatin1String("fa") || m_locale == QLatin1String("ar") ||
           m_locale == QLatin1String("ur");
}

void LocaleStandIn::setLocale(const QString &code) {
    static const QStringList supported{"en", "ru", "fa", "ar", "ur"};
    if (!supported.contains(code) || code == m_locale)
        return;
    m_locale = code;
    ++m_revision;
    Q_EMIT localeChanged();
}

QString LocaleStandIn::text(const QString &key, const QVariantMap &params) const {
    QString out = key;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        out.replace(QLatin1Char('@') + it.key(), it.value().toString());
    return out;
}
