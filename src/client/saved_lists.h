#pragma once

#include "catalogue/proxy.h"
#include "catalogue/v2ray_config.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A list as its first page was last fetched, and when.
template <class T> struct SavedList {
    QList<T> items;
    QDateTime fetchedAt;
};

// The last good first page of each catalogue list (the proxies "my" and "our", the V2Ray
// configs), kept in the cache folder so that a network that blocks the service still shows
// profiles to probe and connect to. Public catalogue data, still kept owner-only (0600 files
// in a 0700 folder) and bounded: a list bigger than maxFileBytes is not saved, and a file
// that is bigger, damaged or of another shape reads as no list (logged).
class SavedLists {
public:
    static constexpr qint64 maxFileBytes = 2 * 1024 * 1024;

    explicit SavedLists(QString folder);

    // "ombrel/lists" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), the same for
    // every program of the installation.
    static QString defaultFolder();
    QString folder() const { return m_folder; }
    // The file of a list: "proxies-my.json", "proxies-our.json" or "v2ray.json".
    QString fileOf(const QString &list) const;

    // The kind is "my" or "our"; any other text is "my", as in the list controllers. An empty
    // list removes the saved one (an older list would show what the service no longer has).
    // False when the list was not saved (too big, or the file could not be written).
    bool saveProxies(const QString &kind, const QList<Proxy> &items,
                     const QDateTime &fetchedAt = QDateTime::currentDateTimeUtc());
    std::optional<SavedList<Proxy>> proxies(const QString &kind) const;
    bool saveV2ray(const QList<V2rayConfig> &items,
                   const QDateTime &fetchedAt = QDateTime::currentDateTimeUtc());
    std::optional<SavedList<V2rayConfig>> v2ray() const;

    // Whether some list can be shown from here.
    bool any() const;

private:
    bool write(const QString &list, const QJsonArray &items, const QDateTime &fetchedAt) const;
    // The items of a readable file and its time, or none (logged).
    std::optional<std::pair<QJsonArray, QDateTime>> read(const QString &list) const;

    QString m_folder;
};
