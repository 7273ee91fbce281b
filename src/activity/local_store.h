#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One remembered action on a connection profile. Immutable once made.
struct ActivityEntry {
    QString label;           // labelForUrl(url) when the entry was made; never recomputed
    QString url;             // the link acted on
    QString kind = "launch"; // "launch", "copy", "share", "qr" (other texts are kept as they are)
    qint64 ts = 0;           // moment of the action, microseconds since the Unix epoch

    // Microseconds since the Unix epoch, now.
    static qint64 nowMicros();

    // The moment as a local date-time (millisecond precision).
    QDateTime dateTime() const;
    // `ts` in whole milliseconds, rounded toward negative infinity (the stored precision).
    qint64 tsMillis() const;

    // Compact JSON text with the keys in the order label, url, kind, ts; ts in milliseconds.
    QByteArray toJson() const;
    // Missing or null keys take their defaults; a value of the wrong type, or a ts more than
    // 100,000,000 days from the epoch, makes the entry unreadable.
    static std::optional<ActivityEntry> fromJson(const QJsonObject &map);
    // Decodes one stored element; none when it is not a readable JSON object entry.
    static std::optional<ActivityEntry> fromJsonText(const QString &text);

    bool operator==(const ActivityEntry &) const = default;
};

// History, favourites and the onboarding flag, kept only in the preference store of this
// device. Holds nothing itself: every call reads or writes the store, and without a store
// reads are empty and writes do nothing.
class LocalStore {
public:
    static constexpr int historyLimit = 50;

    static LocalStore &instance();

    // Readable entries, newest first; equal moments keep their stored order.
    QList<ActivityEntry> history() const;
    QCoro::Task<> addHistory(ActivityEntry entry);
    QCoro::Task<> clearHistory();

    QStringList favorites() const;
    QCoro::Task<> toggleFavorite(QString url);
    QCoro::Task<> clearFavorites();

    bool onboardingDone() const;
    QCoro::Task<> setOnboardingDone();
};
