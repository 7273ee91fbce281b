#include "platform/pref_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <utility>

namespace {

// Stored shape: { "key": { "t": "b"|"i"|"s"|"l", "v": value } } so that types survive a
// round trip exactly (a JSON number cannot tell 64-bit integers from doubles).
QJsonObject encode(const QVariant &v) {
    QJsonObject o;
    switch (v.typeId()) {
    case QMetaType::Bool:
        o.insert("t", "b");
        o.insert("v", v.toBool());
        break;
    case QMetaType::LongLong:
        o.insert("t", "i");
        o.insert("v", QString::number(v.toLongLong()));
        break;
    case QMetaType::QStringList:
        o.insert("t", "l");
        o.insert("v", QJsonArray::fromStringList(v.toStringList()));
        break;
    default:
        o.insert("t", "s");
        o.insert("v", v.toString());
        break;
    }
    return o;
}

std::optional<QVariant> decode(const QJsonValue &jv) {
    if (!jv.isObject())
        return std::nullopt;
    const QJsonObject o = jv.toObject();
    const QString t = o.value("t").toString();
    const QJsonValue v = o.value("v");
    if (t == "b" && v.isBool())
        return QVariant(v.toBool());
    if (t == "i" && v.isString()) {
        bool ok = false;
        const qlonglong n = v.toString().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    if (t == "s" && v.isString())
        return QVariant(v.toString());
    if (t == "l" && v.isArray()) {
        QStringList list;
        for (const QJsonValue &e : v.toArray()) {
            if (!e.isString())
                return std::nullopt;
            list << e.toString();
        }
        return QVariant(list);
    }
    return std::nullopt;
}

// An exclusive flock(2) on a file beside the store while this object lives. The kernel drops
// it when its process dies, so a writer killed while holding it leaves no lock behind for
// others to wait out; the holder removes the file as it unlocks, and a process that meanwhile
// locked the removed file sees that and locks the one now at the path.
class StoreLock {
public:
    enum class Outcome { Locked, Busy, Unavailable };

    explicit StoreLock(const QString &path) : m_name(QFile::encodeName(path)) {}
    ~StoreLock() {
        if (m_fd >= 0) {
            ::unlink(m_name.constData());
            ::close(m_fd);
        }
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    Outcome acquire(int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const int fd = ::open(m_name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                return Outcome::Unavailable;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held {};
                struct stat atPath {};
                if (::fstat(fd, &held) == 0 && ::stat(m_name.constData(), &atPath) == 0 &&
                    held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino) {
                    m_fd = fd;
                    return Outcome::Locked;
                }
                ::close(fd);
            } else {
                const int error = errno;
                ::close(fd);
                if (error != EWOULDBLOCK && error != EINTR)
                    return Outcome::Unavailable;
            }
            if (deadline.hasExpired())
                return Outcome::Busy;
            const timespec pause{0, 2'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }

private:
    QByteArray m_name;
    int m_fd = -1;
};

} // namespace

PrefStore::PrefStore(const QString &path, QObject *parent) : QObject(parent), m_path(path) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(10000);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { flush(); });
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
    load();
}

PrefStore::~PrefStore() {
    m_closing = true;
    flush();
    // A resumed writer may write again; that write is saved too, a few rounds at most.
    for (int round = 0; round < 4 && !m_ready.empty(); ++round) {
        resumeReady();
        if (!m_waiters.empty())
            flush();
    }
    if (!m_waiters.empty())
        resumeWaiters(QStringLiteral("%1 was closed").arg(m_path));
    resumeReady();
}

QString PrefStore::defaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/ombrel/preferences.json");
}

void PrefStore::load() {
    QFile f(m_path);
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink()) {
        checkWritable();
        return;
    }
    if (info.isDir()) {
        m_problem = Problem::Folder;
        m_openError = QStringLiteral("%1 is a folder, not a file").arg(m_path);
    } else if (!f.open(QIODevice::ReadOnly)) {
        m_problem = Problem::Unreadable;
        m_openError = QStringLiteral("%1 cannot be read: %2").arg(m_path, f.errorString());
    }
    if (!m_openError.isEmpty()) {
        qWarning("preferences: %s; nothing is saved this run", qPrintable(m_openError));
        return;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    f.close();
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        // A damaged store must not stop every start: keep it for inspection, start empty.
        const QString stem = m_path + QStringLiteral(".corrupt-") +
                             QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmss"));
        QString aside = stem;
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = stem + QLatin1Char('-') + QString::number(n);
        if (QFile::rename(m_path, aside)) {
            m_quarantined = aside;
            qWarning("preferences: %s could not be read and was kept as %s; starting empty",
                     qPrintable(m_path), qPrintable(aside));
        } else {
            // Starting empty would overwrite it at the first save.
            m_problem = Problem::Unwritable;
            m_openError = QStringLiteral("%1 could not be read nor moved aside").arg(m_path);
            qWarning("preferences: %s; nothing is saved this run", qPrintable(m_openError));
        }
        return;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto v = decode(it.value()))
            m_values.insert(it.key(), *v);
        else
            m_kept.insert(it.key(), it.value());
    }
    if (!m_kept.isEmpty())
        qWarning("preferences: %lld entries of %s have a shape this version does not read; kept as they are",
                 qlonglong(m_kept.size()), qPrintable(m_path));
    checkWritable();
}

void PrefStore::checkWritable() {
    // Found at open rather than at the first save: a store that silently forgets every
    // write makes each start a first run.
    const QFileInfo file(m_path);
    QString reason;
    if (file.exists() && !file.isWritable()) {
        reason = QStringLiteral("%1 is read-only").arg(m_path);
    } else {
        // The save writes a new file beside the old one, so its folder (or the nearest
        // existing one above, where the folders are still to be made) must take files.
        QFileInfo dir(file.absolutePath());
        while (!dir.exists() && !dir.isSymLink() && !dir.isRoot())
            dir = QFileInfo(dir.absolutePath());
        if (!dir.isDir())
            reason = QStringLiteral("%1 cannot be made: %2 is not a folder").arg(m_path, dir.filePath());
        else if (!dir.isWritable())
            reason = QStringLiteral("%1 cannot be written: the folder %2 is read-only")
                         .arg(m_path, dir.filePath());
    }
    if (reason.isEmpty())
        return;
    // Writes are still tried (and retried): the cause may go away during the run.
    m_problem = Problem::Unwritable;
    qWarning("preferences: %s", qPrintable(reason));
}

bool PrefStore::flush() {
    m_timer.stop();
    m_retryTimer.stop();
    if (!m_dirty)
        return true;

    QString error = m_openError;
    const bool ok = error.isEmpty() && writeFile(&error);
    if (ok) {
        ++m_writeCount;
        m_dirty = false;
        m_changedKeys.clear();
        if (m_failing)
            qInfo("preferences: %s saved again", qPrintable(m_path));
        m_failing = false;
    } else {
        // Kept dirty: the values stay in memory and are written by a later attempt.
        if (!m_failing)
            qWarning("preferences: cannot write %s: %s", qPrintable(m_path), qPrintable(error));
        m_failing = true;
        if (m_openError.isEmpty())
            m_retryTimer.start();
    }
    Q_EMIT saved();
    resumeWaiters(ok ? QString() : QStringLiteral("cannot write %1: %2").arg(m_path, error));
    return ok;
}

bool PrefStore::writeFile(QString *error) {
    const QFileInfo info(m_path);
    const QString dirPath = info.absolutePath();
    if (!QFileInfo::exists(dirPath)) {
        // Made owner-only in one step, never briefly open to others.
        QDir().mkpath(QFileInfo(dirPath).absolutePath());
        QDir().mkdir(dirPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Held from the re-read to the rename, so two processes never both write what they read
    // before the other's write. A lock that cannot be made at all (a read-only folder) lets
    // the write go on and fail with its own reason; one held elsewhere for long fails it.
    StoreLock lock(m_path + QStringLiteral(".lock"));
    if (lock.acquire(3000) == StoreLock::Outcome::Busy) {
        *error = QStringLiteral("another process holds %1.lock").arg(m_path);
        return false;
    }
    mergeFromDisk();

    QJsonObject root = m_kept;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        root.insert(it.key(), encode(it.value()));
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Compact);

    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        *error = out.errorString();
        return false;
    }
    // The data sits in QSaveFile's buffer until flushed, and commit() does not report a
    // failure of that last flush (a full disk): flush and check here, so that a short
    // write is discarded instead of renamed over the good file.
    if (out.write(data) != data.size() || !out.flush() || out.error() != QFileDevice::NoError) {
        *error = out.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

void PrefStore::mergeFromDisk() {
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return; // nothing stored yet, or nothing readable to keep
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return; // no other process writes a damaged file; what this one holds replaces it
    QHash<QString, QVariant> values;
    QJsonObject kept;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto v = decode(it.value()))
            values.insert(it.key(), *v);
        else
            kept.insert(it.key(), it.value());
    }
    for (const QString &key : std::as_const(m_changedKeys)) {
        kept.remove(key);
        if (const auto mine = m_values.constFind(key); mine != m_values.cend())
            values.insert(key, *mine);
        else
            values.remove(key);
    }
    m_values = std::move(values);
    m_kept = std::move(kept);
}

void PrefStore::resumeWaiters(const QString &failure) {
    if (m_waiters.empty())
        return;
    for (const Waiter &w : std::exchange(m_waiters, {})) {
        w.awaiter->failure = failure;
        m_ready.push_back(w.handle);
    }
    if (m_closing || !QCoreApplication::instance()) {
        if (!m_closing)
            resumeReady();
        return;
    }
    // Resumed from the event loop, not from inside flush(): the writers' own code then never
    // runs in the middle of a timer slot or an exit handler.
    if (!std::exchange(m_resumeQueued, true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_resumeQueued = false;
                resumeReady();
            },
            Qt::QueuedConnection);
}

void PrefStore::resumeReady() {
    for (const std::coroutine_handle<> h : std::exchange(m_ready, {}))
        h.resume();
}

QCoro::Task<> PrefStore::put(const QString &key, QVariant value) {
    m_kept.remove(key);
    m_changedKeys.insert(key);
    if (!value.isValid())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    m_dirty = true;
    if (!m_timer.isActive())
        m_timer.start();
    Q_EMIT changed(key);
    co_await WriteAwaiter{this, {}};
}

std::optional<bool> PrefStore::getBool(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<qint64> PrefStore::getInt(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::LongLong)
        return std::nullopt;
    return it->toLongLong();
}

std::optional<QString> PrefStore::getString(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<QStringList> PrefStore::getStringList(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QStringList)
        return std::nullopt;
    return it->toStringList();
}

QCoro::Task<> PrefStore::setBool(const QString &key, bool value) {
    return put(key, QVariant(value));
}
QCoro::Task<> PrefStore::setInt(const QString &key, qint64 value) {
    return put(key, QVariant(qlonglong(value)));
}
QCoro::Task<> PrefStore::setString(const QString &key, const QString &value) {
    return put(key, QVariant(value.isNull() ? QString(QLatin1String("")) : value));
}
QCoro::Task<> PrefStore::setStringList(const QString &key, const QStringList &value) {
    return put(key, QVariant(value));
}
QCoro::Task<> PrefStore::remove(const QString &key) {
    return put(key, QVariant());
}

PrefStore *StorageManager::init(const QString &path) {
    if (!prefs)
        prefs = new PrefStore(path.isEmpty() ? PrefStore::defaultPath() : path);
    return prefs;
}

void StorageManager::shutdown() {
    // Cleared first so that code running during the final flush sees no store.
    delete std::exchange(prefs, nullptr);
}
