/*
 * Keeps the age mark of a saved list current. set() starts or stops two triggers, a timer and the
 * language change, and both emit changed(); text() stores nothing and works the age out again from
 * the clock on every call.
 */
#include "controllers/saved_list_age.h"

#include "activity/format.h"
#include "base/service_locator.h"
#include "client/saved_lists.h"
#include "controllers/locale_controller.h"
#include "i18n/app_translations.h"

SavedListAge::SavedListAge(QObject *parent) : QObject(parent) {
    // Ticking every 30 seconds keeps a text that counts minutes at most half a minute behind.
    m_tick.setInterval(30000);
    connect(&m_tick, &QTimer::timeout, this, &SavedListAge::changed);
}

void SavedListAge::set(std::optional<QDateTime> fetchedAt) {
    if (fetchedAt == m_fetchedAt)
        return;
    m_fetchedAt = std::move(fetchedAt);
    if (m_fetchedAt) {
        m_tick.start();
        // A newer time may arrive while the mark is already shown; testing m_language prevents a
        // second connection.
        if (!m_language && ServiceLocator::isRegistered<LocaleController>())
            m_language = connect(LocaleController::to(), &LocaleController::localeChanged, this,
                                 &SavedListAge::changed);
    } else {
        m_tick.stop();
        // Emptying the handle lets the next saved list connect again.
        disconnect(std::exchange(m_language, {}));
    }
    Q_EMIT changed();
}

QString SavedListAge::text() const {
    return m_fetchedAt ? textFor(*m_fetchedAt, QDateTime::currentDateTimeUtc()) : QString();
}

QString SavedListAge::textFor(const QDateTime &fetchedAt, const QDateTime &now) {
    // Milliseconds times 1000: relativeTime() is given microseconds.
    const QString age = relativeTime(fetchedAt.toMSecsSinceEpoch() * 1000, now.toMSecsSinceEpoch() * 1000);
    return AppTranslations::text(QStringLiteral("saved.mark"), {{QStringLiteral("time"), age}});
}

SavedLists *SavedListAge::store() {
    return ServiceLocator::isRegistered<SavedLists>() ? ServiceLocator::find<SavedLists>() : nullptr;
}

void SavedListAge::useSavedLists(const QString &folder) {
    ServiceLocator::put(new SavedLists(folder.isEmpty() ? SavedLists::defaultFolder() : folder));
}
