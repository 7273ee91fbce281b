/*
 * Keeps fetched lists as one JSON file each and turns them back into records. Saving maps records
 * to JSON objects and hands the array to write(), which wraps it with a format number and a fetch
 * time. Loading runs the other way: read() checks the file and that wrapper, then the page
 * decoders check the items. Nothing is cached in memory, so each load reads the disk again, and
 * the folder path is the only state.
 */
#include "client/saved_lists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <exception>

namespace {

// Stored in each file and compared on reading: a file with another number counts as no list, so
// raise it when the stored shape changes incompatibly.
constexpr int kFormat = 1;

QString kindList(const QString &kind) {
    return kind == QLatin1String("our") ? QStringLiteral("proxies-our") : QStringLiteral("proxies-my");
}

// A missing time becomes an explicit null, so the key is present either way; milliseconds are kept
// in the text form.
QJsonValue timeValue(const std::optional<QDateTime> &t) {
    return t ? QJsonValue(t->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

// The shape the service sends, so that reading back goes through the same decoding.
QJsonObject proxyMap(const Proxy &p) {
    return {{QStringLiteral("id"), p.id},
            {QStringLiteral("address"), p.address},
            {QStringLiteral("secret"), p.secret},
            {QStringLiteral("port"), p.port},
            {QStringLiteral("percent"), p.percent},
            {QStringLiteral("generation"), QString()},
            {QStringLiteral("created_at"), timeValue(p.createdAt)}};
}

QJsonObject v2rayMap(const V2rayConfig &c) {
    return {{QStringLiteral("id"), c.id},
            {QStringLiteral("link"), c.link},
            {QStringLiteral("percent"), c.percent},
            {QStringLiteral("country"),
             c.countryHint ? QJsonValue(*c.countryHint) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("created_at"), timeValue(c.createdAt)}};
}

} // namespace

SavedLists::SavedLists(QString folder) : m_folder(std::move(folder)) {}

QString SavedLists::defaultFolder() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is treated like an unset one; otherwise the folder would depend on
    // the directory the program was started from.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base + QStringLiteral("/ombrel/lists");
}

QString SavedLists::fileOf(const QString &list) const {
    return m_folder + QLatin1Char('/') + list + QStringLiteral(".json");
}

bool SavedLists::write(const QString &list, const QJsonArray &items, const QDateTime &fetchedAt) const {
    const QString path = fileOf(list);
    // Returns before the size check and the folder creation, so clearing a list never creates the
    // folder.
    if (items.isEmpty()) {
        QFile::remove(path);
        return true;
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("fetched_at"), fetchedAt.toMSecsSinceEpoch()},
                           {QStringLiteral("items"), items}};
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // Checked before the file is touched, so a refused list leaves the previously saved one in
    // place.
    if (data.size() > maxFileBytes) {
        qWarning("saved lists: %s not saved: %lld bytes, more than %lld", qPrintable(list),
                 qlonglong(data.size()), qlonglong(maxFileBytes));
        return false;
    }
    // Parents are made with default permissions and only the last folder as owner-only. mkdir sets
    // the mode at creation, leaving no moment with wider access. A folder that already exists
    // keeps the permissions it has.
    if (!QFileInfo::exists(m_folder)) {
        QDir().mkpath(QFileInfo(m_folder).absolutePath());
        QDir().mkdir(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any step leaves the older list readable.
    QSaveFile out(path);
    // The order matters: permissions are narrowed before the first byte is written, and && stops
    // at the first failure. A short write counts as a failure too.
    bool ok = out.open(QIODevice::WriteOnly) && out.setPermissions(QFile::ReadOwner | QFile::WriteOwner) &&
              out.write(data) == data.size() && out.flush();
    if (ok)
        ok = out.commit();
    else
        out.cancelWriting();
    if (!ok)
        qWarning("saved lists: cannot write %s: %s", qPrintable(path), qPrintable(out.errorString()));
    return ok;
}

std::optional<std::pair<QJsonArray, QDateTime>> SavedLists::read(const QString &list) const {
    const QString path = fileOf(list);
    QFile f(path);
    // A list that was never saved is a normal case, so it gives none without the warning that the
    // later checks log.
    if (!f.exists())
        return std::nullopt;
    const auto ignored = [&path](const char *why) {
        qWarning("saved lists: %s ignored: %s", qPrintable(path), why);
        return std::nullopt;
    };
    if (!f.open(QIODevice::ReadOnly))
        return ignored("cannot be read");
    // Read to one byte past the bound, so a file that grows meanwhile is refused as well.
    const QByteArray data = f.read(maxFileBytes + 1);
    // With the bound at 2 MiB (2097152 bytes), the read asks for 2097153: a file of exactly the
    // bound passes, and one byte more is refused.
    if (data.size() > maxFileBytes)
        return ignored("too big");
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    const QJsonObject root = doc.object();
    const QJsonValue at = root.value(QStringLiteral("fetched_at"));
    // On a parse error or a top-level array, root is just an empty object, so the lookups above
    // are harmless and this test rejects the file. toInteger(-1) gives -1 for a number with a
    // fraction, so a time of 1.5 is refused like 0 or a negative one.
    if (err.error != QJsonParseError::NoError || !doc.isObject() ||
        root.value(QStringLiteral("format")) != QJsonValue(kFormat) ||
        !root.value(QStringLiteral("items")).isArray() || !at.isDouble() || at.toInteger(-1) <= 0)
        return ignored("not a saved list");
    // The time was stored as milliseconds since the epoch, so it comes back in UTC whatever zone
    // the saved value had.
    return std::pair{root.value(QStringLiteral("items")).toArray(),
                     QDateTime::fromMSecsSinceEpoch(at.toInteger(), Qt::UTC)};
}

bool SavedLists::saveProxies(const QString &kind, const QList<Proxy> &items, const QDateTime &fetchedAt) {
    QJsonArray array;
    for (const Proxy &p : items)
        array.append(proxyMap(p));
    return write(kindList(kind), array, fetchedAt);
}

std::optional<SavedList<Proxy>> SavedLists::proxies(const QString &kind) const {
    const auto stored = read(kindList(kind));
    if (!stored)
        return std::nullopt;
    // read() vouches only for the wrapper; the items are decoded here and may throw. One exception
    // discards the whole list, and callers see none instead of the exception.
    try {
        const ProxyPage page = ProxyPage::fromArray(stored->first);
        // An array without items passes read(), so it is turned into none here: a returned list
        // has at least one item.
        if (page.items.isEmpty())
            return std::nullopt;
        return SavedList<Proxy>{page.items, stored->second};
    } catch (const std::exception &e) {
        qWarning("saved lists: %s ignored: %s", qPrintable(fileOf(kindList(kind))), e.what());
    }
    return std::nullopt;
}

bool SavedLists::saveV2ray(const QList<V2rayConfig> &items, const QDateTime &fetchedAt) {
    QJsonArray array;
    for (const V2rayConfig &c : items)
        array.append(v2rayMap(c));
    return write(QStringLiteral("v2ray"), array, fetchedAt);
}

std::optional<SavedList<V2rayConfig>> SavedLists::v2ray() const {
    const auto stored = read(QStringLiteral("v2ray"));
    if (!stored)
        return std::nullopt;
    // Same contract as proxies(): a decoding error is logged and gives none, and so does an empty
    // page.
    try {
        const V2rayPage page = V2rayPage::fromJson(stored->first);
        if (page.items.isEmpty())
            return std::nullopt;
        return SavedList<V2rayConfig>{page.items, stored->second};
    } catch (const std::exception &e) {
        qWarning("saved lists: %s ignored: %s", qPrintable(fileOf(QStringLiteral("v2ray"))), e.what());
    }
    return std::nullopt;
}

// Each list is fully read and decoded, not just looked up by file name, so a damaged file does not
// count. The first usable list ends the search.
bool SavedLists::any() const {
    return proxies(QStringLiteral("my")) || proxies(QStringLiteral("our")) || v2ray();
}
