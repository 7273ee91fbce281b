/*
 * Chooses the next "popup" promotion to show and records the ones already shown, parsing the
 * stored id list afresh on each call.
 */
#include "services/in_app_notice_service.h"

#include "client/static.h"
#include "platform/pref_keys.h"

#include <QStringList>

QList<qint64> InAppNoticeService::_seenIds() {
    QList<qint64> ids;
    const QString stored = PrefKeys::seenNotices.value();
    for (const QString &piece : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // From "12,,x,12,15" this keeps 12 and 15: the split drops the empty piece, x fails the
        // conversion and the second 12 is a repeat.
        const qint64 id = piece.toLongLong(&ok, 10);
        if (ok && !ids.contains(id))
            ids << id;
    }
    return ids;
}

std::optional<Ads> InAppNoticeService::nextUnseen() {
    const QList<qint64> seen = _seenIds();
    for (const Ads &ad : Static::ads) {
        if (ad.type == QLatin1String("popup") && !seen.contains(ad.id))
            return ad;
    }
    return std::nullopt;
}

QCoro::Task<> InAppNoticeService::markSeen(qint64 id) {
    PrefStore *prefs = StorageManager::prefs;
    if (!prefs)
        co_return;
    QList<qint64> ids = _seenIds();
    if (!ids.contains(id))
        ids << id;
    QStringList pieces;
    for (qint64 seen : ids)
        pieces << QString::number(seen);
    // The text is rebuilt from the parsed ids, so unreadable pieces and repeats disappear from the
    // store here.
    co_await PrefKeys::seenNotices.write(*prefs, pieces.join(QLatin1Char(',')));
}
