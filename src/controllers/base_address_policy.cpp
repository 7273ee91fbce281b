/*
 * Remembers for the life of the process which hosts last passed a check over https, and refuses
 * http for those hosts. A check counts only once noteCheck has been told of it, so that call comes
 * before mayUse and mayStore.
 */
#include "controllers/base_address_policy.h"

#include <QSet>
#include <QUrl>

namespace {

// Hosts whose https base passed its last check in this run.
QSet<QString> &securePassed() {
    static QSet<QString> hosts;
    return hosts;
}

bool isScheme(const QUrl &url, const char *scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

QString hostOf(const QUrl &url) {
    return url.host().toLower();
}

} // namespace

namespace base_address_policy {

void noteCheck(const QString &base, bool passed) {
    const QUrl url(base);
    // Only https outcomes are recorded; a failed http check does not erase an https pass.
    if (!isScheme(url, "https") || url.host().isEmpty())
        return;
    if (passed)
        securePassed().insert(hostOf(url));
    else
        securePassed().remove(hostOf(url));
}

bool mayUse(const QString &base) {
    const QUrl url(base);
    return !isScheme(url, "http") || !securePassed().contains(hostOf(url));
}

bool mayStore(const QString &base, const QString &stored) {
    const QUrl url(base), old(stored);
    // Covers a new start, when the set is still empty: the stored https value alone is enough to
    // refuse http for its host.
    const bool downgrade = isScheme(url, "http") && isScheme(old, "https") && hostOf(url) == hostOf(old);
    return !downgrade && mayUse(base);
}

void reset() {
    securePassed().clear();
}

} // namespace base_address_policy
