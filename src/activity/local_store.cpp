/*
 * Converts activity entries to and from JSON text and keeps them, the favourites and the
 * onboarding flag in the preference store. Changes to the two lists read the whole stored list,
 * edit it and write it back, with new items at the front. Reading the history parses each stored
 * text, skips what cannot be read and sorts the rest by time. Moments are microseconds in memory
 * but milliseconds in the store, so an entry read back may have lost up to 999 microseconds.
 */
#include "activity/local_store.h"

#include "platform/pref_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <chrono>

namespace {

// 100,000,000 days in milliseconds: the range a stored moment may take.
constexpr qint64 maxStoredMillis = 100'000'000LL * 86'400'000LL;

QByteArray jsonString(const QString &text) {
    // QJsonDocument only writes arrays and objects; strip the brackets of a one-element array.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For the text a the array is ["a"], five bytes; taking three from position 1 leaves "a" with
    // its quotes and escapes.
    return array.mid(1, array.size() - 2);
}

// Plain division truncates toward zero, which would round moments before the epoch upward. For -1
// / 1000, q is 0 with a remainder and differing signs, so the result is -1; -1000 / 1000 has no
// remainder and stays -1.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// An empty optional means a wrong type, which makes fromJson refuse the entry; an absent or null
// value is no error and gives the fallback.
std::optional<QString> textOr(const QJsonObject &map, const QString &key, const QString &fallback) {
    const QJsonValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

} // namespace

qint64 ActivityEntry::nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

qint64 ActivityEntry::tsMillis() const {
    return floorDiv(ts, 1000);
}

QDateTime ActivityEntry::dateTime() const {
    return QDateTime::fromMSecsSinceEpoch(tsMillis(), Qt::LocalTime);
}

QByteArray ActivityEntry::toJson() const {
    QByteArray out;
    // Put together by hand because QJsonObject would write its keys sorted, and this text also
    // serves as the row key in HistoryListModel.
    out += "{\"label\":" + jsonString(label);
    out += ",\"url\":" + jsonString(url);
    out += ",\"kind\":" + jsonString(kind);
    out += ",\"ts\":" + QByteArray::number(tsMillis()) + '}';
    return out;
}

std::optional<ActivityEntry> ActivityEntry::fromJson(const QJsonObject &map) {
    const auto label = textOr(map, QStringLiteral("label"), QString(QLatin1String("")));
    const auto url = textOr(map, QStringLiteral("url"), QString(QLatin1String("")));
    const auto kind = textOr(map, QStringLiteral("kind"), QStringLiteral("launch"));
    if (!label || !url || !kind)
        return std::nullopt;

    qint64 millis = 0;
    const QJsonValue ts = map.value(QStringLiteral("ts"));
    if (!ts.isUndefined() && !ts.isNull()) {
        // A whole number within 64 bits; fractions are not moments. (The JSON reader keeps
        // whole numbers written as 5.0 or 5e3 as integers, so those read as 5 and 5000.)
        const QVariant number = ts.toVariant();
        // A fraction such as 1.5 arrives as a double and a quoted "5" as a string, so both are
        // refused here.
        if (number.typeId() != QMetaType::LongLong)
            return std::nullopt;
        millis = number.toLongLong();
        // The range check must precede the multiplication below: the limit of 8.64e15 ms becomes
        // 8.64e18 microseconds, still under the qint64 maximum of about 9.22e18.
        if (millis < -maxStoredMillis || millis > maxStoredMillis)
            return std::nullopt;
    }
    return ActivityEntry{*label, *url, *kind, millis * 1000};
}

std::optional<ActivityEntry> ActivityEntry::fromJsonText(const QString &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

LocalStore &LocalStore::instance() {
    static LocalStore store;
    return store;
}

QList<ActivityEntry> LocalStore::history() const {
    QList<ActivityEntry> entries;
    const QStringList stored = PrefKeys::history.value();
    for (const QString &text : stored) {
        if (auto entry = ActivityEntry::fromJsonText(text))
            entries << *entry;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ActivityEntry &a, const ActivityEntry &b) { return a.ts > b.ts; });
    return entries;
}

QCoro::Task<> LocalStore::addHistory(ActivityEntry entry) {
    PrefStore *prefs = StorageManager::prefs;
    if (!prefs)
        co_return;
    // Works on the raw texts, so entries that history() skips as unreadable still count toward the
    // limit.
    QStringList stored = PrefKeys::history.value(prefs);
    stored.prepend(QString::fromUtf8(entry.toJson()));
    // With 50 stored, the prepended entry makes 51 and the cut drops the last one, the earliest
    // added.
    if (stored.size() > historyLimit)
        stored.resize(historyLimit);
    co_await PrefKeys::history.write(*prefs, stored);
}

QCoro::Task<> LocalStore::clearHistory() {
    if (PrefStore *prefs = StorageManager::prefs)
        co_await prefs->remove(PrefKeys::history.key());
}

QStringList LocalStore::favorites() const {
    return PrefKeys::favorites.value();
}

QCoro::Task<> LocalStore::toggleFavorite(QString url) {
    PrefStore *prefs = StorageManager::prefs;
    if (!prefs)
        co_return;
    QStringList stored = PrefKeys::favorites.value(prefs);
    // removeAll returns how many it removed: zero means the url was not a favourite and is added,
    // while any other count also clears duplicates.
    if (!stored.removeAll(url))
        stored.prepend(url);
    co_await PrefKeys::favorites.write(*prefs, stored);
}

QCoro::Task<> LocalStore::clearFavorites() {
    if (PrefStore *prefs = StorageManager::prefs)
        co_await prefs->remove(PrefKeys::favorites.key());
}

bool LocalStore::onboardingDone() const {
    return PrefKeys::onboardingDone.value();
}

QCoro::Task<> LocalStore::setOnboardingDone() {
    if (PrefStore *prefs = StorageManager::prefs)
        co_await PrefKeys::onboardingDone.write(*prefs, true);
}
