/*
 * Words times and action kinds for display in the current language. Texts are looked up at each
 * call and nothing is cached, so a caller that wants the text after a language switch or as time
 * passes has to ask again.
 */
#include "activity/format.h"

#include "activity/local_store.h"
#include "i18n/app_translations.h"

namespace {

QString counted(const char *key, qint64 count) {
    return AppTranslations::text(QLatin1String(key), {{QStringLiteral("count"), QString::number(count)}});
}

} // namespace

QString relativeTime(qint64 tsMicros, qint64 nowMicros) {
    // C++ integer division truncates toward zero, so a moment in the future gives
    // minutes <= 0.
    const qint64 elapsed = nowMicros - tsMicros;
    const qint64 minutes = elapsed / 60'000'000LL;
    if (minutes < 1)
        return AppTranslations::text(QStringLiteral("time.justNow"));
    if (minutes < 60)
        return counted("time.minutesAgo", minutes);
    const qint64 hours = elapsed / 3'600'000'000LL;
    if (hours < 24)
        return counted("time.hoursAgo", hours);
    // Units are cut down, not rounded: 47 hours fail the test above and give 1 day, just as 119
    // minutes give 1 hour.
    return counted("time.daysAgo", elapsed / 86'400'000'000LL);
}

QString relativeTime(qint64 tsMicros) {
    return relativeTime(tsMicros, ActivityEntry::nowMicros());
}

QString kindLabel(const QString &kind) {
    if (kind == QLatin1String("copy"))
        return AppTranslations::text(QStringLiteral("kind.copied"));
    if (kind == QLatin1String("share"))
        return AppTranslations::text(QStringLiteral("kind.shared"));
    if (kind == QLatin1String("qr"))
        return AppTranslations::text(QStringLiteral("kind.qr"));
    return AppTranslations::text(QStringLiteral("kind.applied"));
}
