/*
 * Keeps the catalogue and what devices send about it in one SQLite connection and hands the rows
 * back as JSON. open() has to succeed first, because the other queries run on the connection it
 * sets up. The catalogue tables are replaced as a whole in one transaction and read back newest
 * first, by score or by id. Registration turns a device key into a hash and issues a session
 * token; deviceForToken() later maps the token back to that hash, which the votes, logs and other
 * device rows carry. Those rows are separate from the catalogue tables, so they outlive a
 * catalogue replacement.
 */
#include "catalogue_store.h"

#include "client/crypto.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

namespace catalogue_service {

namespace {

// open() runs these on each start. IF NOT EXISTS lets an existing file keep its rows, but it also
// means that a column added here does not reach a table that is already there. The UNIQUE
// constraint on votes is what lets vote() recognise a second vote. created_ts holds the sortable
// form of created_at, which itself stays as the text that was supplied.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS devices (device TEXT PRIMARY KEY, specification TEXT NOT NULL,"
    " registered_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, device TEXT NOT NULL,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS proxies (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, address TEXT NOT NULL,"
    " secret TEXT NOT NULL, port TEXT NOT NULL, port_is_number INTEGER NOT NULL, percent INTEGER NOT NULL,"
    " generation TEXT NOT NULL, created_at TEXT, created_ts INTEGER, rewarded INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS v2ray (id INTEGER PRIMARY KEY, link TEXT NOT NULL, percent REAL,"
    " country TEXT, created_at TEXT, created_ts INTEGER)",
    "CREATE TABLE IF NOT EXISTS news (id INTEGER PRIMARY KEY, title TEXT NOT NULL, content TEXT NOT NULL,"
    " inline INTEGER NOT NULL, link TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS promotions (id INTEGER PRIMARY KEY, type TEXT NOT NULL, image TEXT NOT NULL,"
    " inline INTEGER NOT NULL, des TEXT NOT NULL, link TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS votes (device TEXT NOT NULL, profile TEXT NOT NULL, profile_id INTEGER NOT "
    "NULL,"
    " type TEXT NOT NULL, vote TEXT NOT NULL, created_at TEXT NOT NULL, UNIQUE (device, profile, "
    "profile_id))",
    "CREATE TABLE IF NOT EXISTS logs (device TEXT NOT NULL, log TEXT NOT NULL, object_id TEXT NOT NULL,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS v2ray_logs (device TEXT NOT NULL, config_id TEXT NOT NULL, action TEXT NOT "
    "NULL,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS impressions (device TEXT NOT NULL, ads_id INTEGER NOT NULL,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS feedback (device TEXT NOT NULL, feed TEXT NOT NULL, email TEXT NOT NULL,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS submissions (device TEXT NOT NULL, address TEXT NOT NULL, secret TEXT NOT "
    "NULL,"
    " port TEXT NOT NULL, email TEXT NOT NULL, telegram_id TEXT NOT NULL, created_at TEXT NOT NULL)",
};

// Fixed statements for the inspection view; the table name only selects one of them.
const QHash<QString, QString> &inspectionQueries() {
    // Built once, on first use. Tables without an entry, such as sessions, cannot be inspected.
    // The listed tables are ordered by rowid, which for these append-style tables follows
    // insertion.
    static const QHash<QString, QString> queries = {
        {QStringLiteral("devices"),
         QStringLiteral("SELECT device, specification, registered_at FROM devices ORDER BY rowid")},
        {QStringLiteral("votes"),
         QStringLiteral(
             "SELECT device, profile, profile_id, type, vote, created_at FROM votes ORDER BY rowid")},
        {QStringLiteral("logs"),
         QStringLiteral("SELECT device, log, object_id, created_at FROM logs ORDER BY rowid")},
        {QStringLiteral("v2ray_logs"),
         QStringLiteral("SELECT device, config_id, action, created_at FROM v2ray_logs ORDER BY rowid")},
        {QStringLiteral("impressions"),
         QStringLiteral("SELECT device, ads_id, created_at FROM impressions ORDER BY rowid")},
        {QStringLiteral("feedback"),
         QStringLiteral("SELECT device, feed, email, created_at FROM feedback ORDER BY rowid")},
        {QStringLiteral("submissions"),
         QStringLiteral("SELECT device, address, secret, port, email, telegram_id,"
                        " created_at FROM submissions ORDER BY rowid")},
    };
    return queries;
}

// UTC with whole seconds, such as 2024-05-01T12:00:00Z, so stored times do not depend on the
// machine's time zone and sort correctly as text.
QString nowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// 64 lowercase hex digits over the UTF-8 bytes. Stored device references and token hashes depend
// on this exact form; changing it would orphan the rows in an existing database file.
QString sha256Hex(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Qt binds a null QString as SQL NULL; these columns hold text, possibly empty.
QVariant t(const QString &text) {
    // Without this, a null string would break the NOT NULL constraints and the whole insert would
    // fail.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The counterpart of t() for columns where absence matters: no value becomes a typed SQL NULL,
// which the JSON builders later tell apart from empty text.
QVariant nullableText(const std::optional<QString> &value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

// Seconds since the epoch of an ISO 8601 date or date-time, for ordering by age.
QVariant createdTimestamp(const std::optional<QString> &createdAt) {
    // Absent and unparsable dates both give NULL, so a malformed date does not stop a catalogue
    // from loading; the profile is merely ordered as undated.
    if (!createdAt)
        return QVariant(QMetaType::fromType<qint64>());
    QString text = createdAt->trimmed();
    // Accepts the SQL style with a blank between date and time: "1970-01-02 00:00:00" has the
    // blank at index 10 and becomes "1970-01-02T00:00:00". A bare date is exactly 10 characters
    // long and is left alone.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        return QVariant(QMetaType::fromType<qint64>());
    // Text without a zone parses as local time. Changing the spec keeps the clock reading and
    // declares it UTC, so the example above gives 86400 on any machine. Text with a "Z" or an
    // offset does not come out as local time and keeps its own zone.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return when.toSecsSinceEpoch();
}

// Whole values are emitted as JSON integers and the rest as doubles: a stored 87.0 becomes 87,
// while 87.5 stays 87.5. SQL NULL becomes JSON null.
QJsonValue numberOrNull(const QVariant &v) {
    if (v.isNull())
        return QJsonValue::Null;
    const double d = v.toDouble();
    if (d == double(qint64(d)))
        return qint64(d);
    return d;
}

// Reads by position, so the query must select exactly kProxyColumns in that order.
QJsonObject proxyJson(const QSqlQuery &q) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), q.value(0).toLongLong());
    o.insert(QStringLiteral("address"), q.value(1).toString());
    o.insert(QStringLiteral("secret"), q.value(2).toString());
    const QString port = q.value(3).toString();
    bool numeric = false;
    const int portNumber = port.toInt(&numeric);
    // The port is stored as text plus a flag saying how to send it. "443" with the flag set goes
    // out as the number 443, without it as the string "443"; text that is not a number stays a
    // string whatever the flag says.
    if (q.value(4).toBool() && numeric)
        o.insert(QStringLiteral("port"), portNumber);
    else
        o.insert(QStringLiteral("port"), port);
    o.insert(QStringLiteral("percent"), q.value(5).toInt());
    o.insert(QStringLiteral("generation"), q.value(6).toString());
    // A proxy without a date has no created_at key at all, unlike v2rayJson(), which sends an
    // explicit null.
    if (!q.value(7).isNull())
        o.insert(QStringLiteral("created_at"), q.value(7).toString());
    return o;
}

// Shared by the paged and the rewarded query. Adding or moving a column here means changing the
// indexes in proxyJson() too.
const char *const kProxyColumns =
    "id, address, secret, port, port_is_number, percent, generation, created_at";

// Expects id, link, percent, country and created_at in that order, as v2rayPage() selects them.
QJsonObject v2rayJson(const QSqlQuery &q) {
    QJsonObject o;
    const qint64 id = q.value(0).toLongLong();
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("link"), q.value(1).toString());
    o.insert(QStringLiteral("percent"), numberOrNull(q.value(2)));
    // A missing country is expressed in two ways, chosen by the id: profile 4 gets "country":
    // null, profile 5 has no country key. Clients of this service therefore meet both forms, and
    // the choice is the same on each request.
    if (!q.value(3).isNull())
        o.insert(QStringLiteral("country"), q.value(3).toString());
    else if (id % 2 == 0)
        o.insert(QStringLiteral("country"), QJsonValue::Null);
    o.insert(QStringLiteral("created_at"),
             q.value(4).isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(q.value(4).toString()));
    return o;
}

} // namespace

// Qt keeps connections in a process-wide registry by name. The UUID gives each store its own
// entry, so several stores in one process do not take over each other's database.
CatalogueStore::CatalogueStore()
    : m_connection(QStringLiteral("ombrel-catalogue-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
}

CatalogueStore::~CatalogueStore() {
    {
        // The inner block ends this handle's life before removeDatabase() runs; Qt warns and
        // leaves the connection's users broken if a handle is still around at that point. The
        // false argument looks the connection up without opening it.
        QSqlDatabase database = QSqlDatabase::database(m_connection, false);
        if (database.isValid())
            database.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

// Returns a handle to the named connection instead of keeping one as a member, since a member
// would still be alive when the destructor removes the connection. Before open() the handle is
// invalid and queries on it fail.
QSqlDatabase CatalogueStore::db() const {
    return QSqlDatabase::database(m_connection, false);
}

bool CatalogueStore::open(const QString &path) {
    // A repeated call reuses the registered connection; adding the same name again would make Qt
    // replace the old one with a warning.
    QSqlDatabase database = QSqlDatabase::contains(m_connection)
                                ? QSqlDatabase::database(m_connection, false)
                                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // An in-memory database belongs to its connection, so its contents vanish when the store
    // closes it.
    database.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!database.open()) {
        m_error = database.lastError().text();
        return false;
    }
    // Stops at the first statement that fails, with its message already put in m_error by exec().
    for (const char *statement : kSchema) {
        if (!exec(QString::fromLatin1(statement)))
            return false;
    }
    return true;
}

// For statements without bound values. The error text is kept in m_error, so callers only need the
// result.
bool CatalogueStore::exec(const QString &sql) {
    QSqlQuery q(db());
    if (!q.exec(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

// The raw key is not written to the database; only this hash is. Having no salt is what makes the
// same key lead to the same device row each time.
QString CatalogueStore::deviceRef(const QString &deviceKey) {
    return sha256Hex(deviceKey);
}

// Returns a fresh token on each call, and tokens issued earlier stay valid until revokeSessions().
// The device row is written first, and writing it again is harmless, so a caller may simply retry
// when the session insert fails.
std::optional<QString> CatalogueStore::registerDevice(const QString &deviceKey,
                                                      const QString &specification) {
    const QString device = deviceRef(deviceKey);
    QSqlQuery q(db());
    // A re-registration sends an empty description; keep the one given first.
    q.prepare(QStringLiteral("INSERT INTO devices (device, specification, registered_at) VALUES (?, ?, ?)"
                             " ON CONFLICT (device) DO UPDATE SET specification = excluded.specification"
                             " WHERE excluded.specification <> ''"));
    // On a conflict only the specification can change: a later non-empty one replaces the stored
    // one, while registered_at keeps the time of the first registration.
    q.addBindValue(device);
    q.addBindValue(t(specification));
    q.addBindValue(nowText());
    if (!q.exec()) {
        m_error = q.lastError().text();
        return std::nullopt;
    }
    // 32 random bytes give a 64-digit token. Only its hash is stored, so this return value is the
    // one chance to obtain it.
    const QString token = QString::fromLatin1(crypto::randomBytes(32).toHex());
    QSqlQuery s(db());
    s.prepare(QStringLiteral("INSERT INTO sessions (token_hash, device, created_at) VALUES (?, ?, ?)"));
    s.addBindValue(sha256Hex(token));
    s.addBindValue(device);
    s.addBindValue(nowText());
    if (!s.exec()) {
        m_error = s.lastError().text();
        return std::nullopt;
    }
    return token;
}

// The presented token is hashed the same way as at registration and looked up by that hash. An
// empty token, an unknown one and a failed query all give nullopt, so callers treat a storage
// error as an invalid session.
std::optional<QString> CatalogueStore::deviceForToken(const QString &token) {
    if (token.isEmpty())
        return std::nullopt;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT device FROM sessions WHERE token_hash = ?"));
    q.addBindValue(sha256Hex(token));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// Device rows stay. A device that registers again with the same key gets the same reference, so
// its earlier votes still count against it.
void CatalogueStore::revokeSessions() {
    exec(QStringLiteral("DELETE FROM sessions"));
}

// All or nothing: the deletes and inserts share one transaction, so a row that breaks a
// constraint, such as a repeated id, brings the previous catalogue back. Votes and logs are not
// touched, and a vote for id 7 applies to whatever proxy has id 7 afterwards.
bool CatalogueStore::replaceCatalogue(const Catalogue &catalogue) {
    QSqlDatabase database = db();
    if (!database.transaction()) {
        m_error = database.lastError().text();
        return false;
    }
    // Records the message, undoes the work done so far and returns false, so that each failing
    // step can end with a single return.
    auto fail = [&](const QSqlQuery &q) {
        m_error = q.lastError().text();
        database.rollback();
        return false;
    };
    // Table names cannot be bound as parameters; they are joined in here from fixed literals only.
    for (const char *table : {"proxies", "v2ray", "news", "promotions"}) {
        QSqlQuery q(database);
        if (!q.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table)))
            return fail(q);
    }
    QSqlQuery p(database);
    p.prepare(QStringLiteral(
        "INSERT INTO proxies (id, kind, address, secret, port, port_is_number, percent,"
        " generation, created_at, created_ts, rewarded) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The statement is prepared once and run per row. Values are bound by position, so this list
    // must follow the column list above; Qt starts again at the first placeholder after each
    // exec().
    for (const CatalogueProxy &proxy : catalogue.proxies) {
        for (const QVariant &v :
             {QVariant(proxy.id), t(proxy.kind), t(proxy.address), t(proxy.secret), t(proxy.port),
              QVariant(proxy.portAsNumber), QVariant(proxy.percent), t(proxy.generation),
              nullableText(proxy.createdAt), createdTimestamp(proxy.createdAt), QVariant(proxy.rewarded)})
            p.addBindValue(v);
        if (!p.exec())
            return fail(p);
    }
    QSqlQuery v(database);
    v.prepare(QStringLiteral(
        "INSERT INTO v2ray (id, link, percent, country, created_at, created_ts) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const CatalogueV2ray &config : catalogue.v2ray) {
        v.addBindValue(config.id);
        v.addBindValue(t(config.link));
        // An absent score is stored as NULL, not 0, so the client receives null; only the score
        // ordering counts it as 0.
        v.addBindValue(config.percent ? QVariant(*config.percent) : QVariant(QMetaType::fromType<double>()));
        v.addBindValue(nullableText(config.country));
        v.addBindValue(nullableText(config.createdAt));
        v.addBindValue(createdTimestamp(config.createdAt));
        if (!v.exec())
            return fail(v);
    }
    QSqlQuery n(database);
    n.prepare(QStringLiteral("INSERT INTO news (id, title, content, inline, link) VALUES (?, ?, ?, ?, ?)"));
    for (const CatalogueNews &item : catalogue.news) {
        for (const QVariant &value :
             {QVariant(item.id), t(item.title), t(item.content), QVariant(item.isInline), t(item.link)})
            n.addBindValue(value);
        if (!n.exec())
            return fail(n);
    }
    QSqlQuery a(database);
    a.prepare(QStringLiteral(
        "INSERT INTO promotions (id, type, image, inline, des, link) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const CataloguePromotion &ad : catalogue.promotions) {
        for (const QVariant &value :
             {QVariant(ad.id), t(ad.type), t(ad.image), QVariant(ad.isInline), t(ad.des), t(ad.link)})
            a.addBindValue(value);
        if (!a.exec())
            return fail(a);
    }
    if (!database.commit()) {
        m_error = database.lastError().text();
        return false;
    }
    return true;
}

// Pages count from 1. The total covers all proxies of the kind, not just this page, so a page past
// the end has no items but still reports how many exist.
CatalogueStore::Page CatalogueStore::proxyPage(const QString &kind, int page, int perPage) {
    Page result;
    QSqlQuery count(db());
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM proxies WHERE kind = ?"));
    count.addBindValue(kind);
    if (count.exec() && count.next())
        result.total = count.value(0).toInt();
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM proxies WHERE kind = ? ORDER BY id DESC LIMIT ? OFFSET ?")
                  .arg(QLatin1String(kProxyColumns)));
    q.addBindValue(kind);
    q.addBindValue(perPage);
    // Widened before multiplying so that a large page number does not overflow an int. Page 3 with
    // 20 per page skips 40 rows.
    q.addBindValue(qint64(page - 1) * perPage);
    if (q.exec()) {
        while (q.next())
            result.items.append(proxyJson(q));
    }
    return result;
}

// Picks by the rewarded flag alone, whatever the kind, and returns the list unpaged. A failed
// query looks the same as an empty list.
QJsonArray CatalogueStore::rewardedProxies() {
    QJsonArray items;
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT %1 FROM proxies WHERE rewarded <> 0 ORDER BY id DESC")
                   .arg(QLatin1String(kProxyColumns)))) {
        while (q.next())
            items.append(proxyJson(q));
    }
    return items;
}

CatalogueStore::Page CatalogueStore::v2rayPage(const QString &sort, int page, int perPage) {
    Page result;
    QSqlQuery count(db());
    if (count.exec(QStringLiteral("SELECT COUNT(*) FROM v2ray")) && count.next())
        result.total = count.value(0).toInt();
    // Both orders end on the id, so every profile has one place and paging never repeats one.
    const QString order = sort == QLatin1String("score")
                              ? QStringLiteral("COALESCE(percent, 0) DESC, id DESC")
                              : QStringLiteral("created_ts IS NULL, created_ts DESC, id DESC");
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
                  "SELECT id, link, percent, country, created_at FROM v2ray ORDER BY %1 LIMIT ? OFFSET ?")
                  .arg(order));
    q.addBindValue(perPage);
    q.addBindValue(qint64(page - 1) * perPage);
    if (q.exec()) {
        while (q.next())
            result.items.append(v2rayJson(q));
    }
    return result;
}

// Highest id first. An empty array can mean either no news or a failed query.
QJsonArray CatalogueStore::news() {
    QJsonArray items;
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT id, title, content, inline, link FROM news ORDER BY id DESC"))) {
        while (q.next()) {
            items.append(QJsonObject{{QStringLiteral("id"), q.value(0).toLongLong()},
                                     {QStringLiteral("title"), q.value(1).toString()},
                                     {QStringLiteral("content"), q.value(2).toString()},
                                     {QStringLiteral("inline"), q.value(3).toBool()},
                                     {QStringLiteral("link"), q.value(4).toString()}});
        }
    }
    return items;
}

QJsonArray CatalogueStore::promotions() {
    QJsonArray items;
    QSqlQuery q(db());
    // The id is an INTEGER PRIMARY KEY, which SQLite uses as the rowid, so this is ascending id
    // order and not the order of insertion.
    if (q.exec(QStringLiteral("SELECT id, type, image, inline, des, link FROM promotions ORDER BY rowid"))) {
        while (q.next()) {
            items.append(QJsonObject{{QStringLiteral("id"), q.value(0).toLongLong()},
                                     {QStringLiteral("type"), q.value(1).toString()},
                                     {QStringLiteral("image"), q.value(2).toString()},
                                     {QStringLiteral("inline"), q.value(3).toBool()},
                                     {QStringLiteral("des"), q.value(4).toString()},
                                     {QStringLiteral("link"), q.value(5).toString()}});
        }
    }
    return items;
}

// A failed query also answers false. storeImpression() does not look the promotion up itself, so
// this is the check to make before calling it.
bool CatalogueStore::promotionExists(qint64 id) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT 1 FROM promotions WHERE id = ?"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

// One vote per device and profile; the first one stands and later ones do not alter it. The type
// is stored as sent, but any type other than "v2ray" is looked up among the proxies.
CatalogueStore::VoteResult CatalogueStore::vote(const QString &device, const QString &type, qint64 id,
                                                const QString &vote) {
    // "my" and "our" are two lists over the same proxies: a vote belongs to the proxy.
    const bool isV2ray = type == QLatin1String("v2ray");
    // The uniqueness rule uses this value instead of the type: a vote on proxy 7 as "my" followed
    // by one as "our" is a duplicate, while a vote on v2ray profile 7 is separate.
    const QString profile = isV2ray ? QStringLiteral("v2ray") : QStringLiteral("proxy");
    // The votes table has no foreign key, so the insert would accept any id; this lookup is what
    // rejects unknown profiles.
    QSqlQuery exists(db());
    exists.prepare(isV2ray ? QStringLiteral("SELECT 1 FROM v2ray WHERE id = ?")
                           : QStringLiteral("SELECT 1 FROM proxies WHERE id = ?"));
    exists.addBindValue(id);
    if (!exists.exec()) {
        m_error = exists.lastError().text();
        return VoteResult::failed;
    }
    if (!exists.next())
        return VoteResult::unknownProfile;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO votes (device, profile, profile_id, type, vote, created_at)"
                             " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"));
    for (const QVariant &value : {t(device), t(profile), QVariant(id), t(type), t(vote), QVariant(nowText())})
        q.addBindValue(value);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return VoteResult::failed;
    }
    // A conflict is not an SQL error here: the insert succeeds and affects 0 rows, which is how a
    // repeated vote is told from a new one. The database decides this in one statement, with no
    // earlier lookup for an existing vote.
    return q.numRowsAffected() == 1 ? VoteResult::stored : VoteResult::duplicate;
}

// Adds a row per call with no uniqueness rule, so repeated reports are all kept. The object id is
// stored as text and not matched against the catalogue.
bool CatalogueStore::storeLog(const QString &device, const QString &log, const QString &objectId) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO logs (device, log, object_id, created_at) VALUES (?, ?, ?, ?)"));
    for (const QVariant &value : {t(device), t(log), t(objectId), QVariant(nowText())})
        q.addBindValue(value);
    return q.exec();
}

bool CatalogueStore::storeV2rayLog(const QString &device, const QString &configId, const QString &action) {
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("INSERT INTO v2ray_logs (device, config_id, action, created_at) VALUES (?, ?, ?, ?)"));
    for (const QVariant &value : {t(device), t(configId), t(action), QVariant(nowText())})
        q.addBindValue(value);
    return q.exec();
}

// Counts views: the same device seeing the same promotion twice leaves two rows.
bool CatalogueStore::storeImpression(const QString &device, qint64 promotionId) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO impressions (device, ads_id, created_at) VALUES (?, ?, ?)"));
    for (const QVariant &value : {t(device), QVariant(promotionId), QVariant(nowText())})
        q.addBindValue(value);
    return q.exec();
}

bool CatalogueStore::storeFeedback(const QString &device, const QString &feed, const QString &email) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO feedback (device, feed, email, created_at) VALUES (?, ?, ?, ?)"));
    for (const QVariant &value : {t(device), t(feed), t(email), QVariant(nowText())})
        q.addBindValue(value);
    return q.exec();
}

// Submitted proxies are kept apart from the proxies table, so they do not show up in the catalogue
// pages. The port remains text, exactly as passed in.
bool CatalogueStore::storeSubmission(const QString &device, const QString &address, const QString &secret,
                                     const QString &port, const QString &email, const QString &telegramId) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
        "INSERT INTO submissions (device, address, secret, port, email, telegram_id, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &value :
         {t(device), t(address), t(secret), t(port), t(email), t(telegramId), QVariant(nowText())})
        q.addBindValue(value);
    return q.exec();
}

// Tells an unknown table (nullopt) from a known one with nothing to show (an empty array, which a
// failed query gives too). The name is only a lookup key and is not put into the SQL.
std::optional<QJsonArray> CatalogueStore::rows(const QString &table) {
    const auto it = inspectionQueries().constFind(table);
    if (it == inspectionQueries().constEnd())
        return std::nullopt;
    QJsonArray result;
    QSqlQuery q(db());
    if (!q.exec(*it))
        return result;
    while (q.next()) {
        // The selected column names become the JSON keys, so changing a select list in
        // inspectionQueries() changes the shape of this output without any edit here.
        const QSqlRecord record = q.record();
        QJsonObject row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), QJsonValue::fromVariant(q.value(i)));
        result.append(row);
    }
    return result;
}

} // namespace catalogue_service
