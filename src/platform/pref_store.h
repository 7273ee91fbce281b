#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <coroutine>
#include <optional>
#include <stdexcept>
#include <vector>

// Thrown to the writers whose change a failed file write held (full disk, read-only
// folder). The change stays in memory and is written by a later attempt.
class PrefWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The per-user preference store: a typed key-value map held in memory (every read sees
// every write at once) and persisted as JSON. Writes are coalesced: a burst of writes
// within the save delay costs one atomic file write. Other processes may share the file
// (the app and ombrel-cli): each file write holds a lock file beside it and re-reads the
// file first, so the keys another process wrote meanwhile are kept and become visible here;
// a key both changed goes to the last writer. Awaiting a write resumes once the
// value is on disk, or throws PrefWriteError when that file write failed; the good file
// is never replaced by a partial one, and a failed write is tried again after the retry
// delay, with the next write or at exit.
class PrefStore : public QObject {
    Q_OBJECT
public:
    // Why a store cannot keep what the program writes to it.
    enum class Problem { None, Folder, Unreadable, Unwritable };

    // Opens (or creates) the store at `path`. A file that cannot be parsed is renamed
    // aside and the store starts empty; a file that exists but cannot be read leaves a
    // store that works in memory, never writes and reports `problem` and `openError`; a
    // file or folder that cannot be written is reported as `problem` at once, and its
    // writes fail until the cause is gone.
    explicit PrefStore(const QString &path, QObject *parent = nullptr);
    ~PrefStore() override;

    // $XDG_CONFIG_HOME/ombrel/preferences.json, falling back to ~/.config.
    static QString defaultPath();

    QString path() const { return m_path; }
    bool contains(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    QCoro::Task<> setBool(const QString &key, bool value);
    QCoro::Task<> setInt(const QString &key, qint64 value);
    QCoro::Task<> setString(const QString &key, const QString &value);
    QCoro::Task<> setStringList(const QString &key, const QStringList &value);
    QCoro::Task<> remove(const QString &key);

    // Writes pending changes now (also done at destruction and at application exit).
    bool flush();

    // Delay between the first unsaved write and the file write; tests shorten it.
    void setSaveDelay(int ms) { m_timer.setInterval(ms); }
    // Delay before a failed file write is tried again; tests shorten it.
    void setRetryDelay(int ms) { m_retryTimer.setInterval(ms); }
    // Number of completed file writes, for tests and benchmarks.
    int writeCount() const { return m_writeCount; }
    // Where a corrupt file was moved at open, or empty.
    QString quarantinedPath() const { return m_quarantined; }
    // Why the file at `path` could not be opened (a folder in its place, no permission), or
    // empty. While set the store never writes that file, so that what it holds is not lost
    // to an empty store, and every awaited write fails.
    QString openError() const { return m_openError; }
    Problem problem() const { return m_problem; }
    // Entries whose stored shape this version does not know; written back unchanged.
    QStringList keptKeys() const { return m_kept.keys(); }

Q_SIGNALS:
    void saved();
    void changed(const QString &key);

private:
    // Suspends a writer until a file write that includes its change has been attempted,
    // and fails it when that attempt failed.
    struct WriteAwaiter {
        PrefStore *store;
        QString failure; // set by the store before it resumes a writer whose write failed
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { store->m_waiters.push_back({h, this}); }
        void await_resume() const {
            if (!failure.isEmpty())
                throw PrefWriteError(failure.toStdString());
        }
    };
    struct Waiter {
        std::coroutine_handle<> handle;
        WriteAwaiter *awaiter;
    };

    void load();
    void checkWritable();
    bool writeFile(QString *error);
    // Folds what another process stored since this one last read the file under the keys
    // this one has not changed since.
    void mergeFromDisk();
    QCoro::Task<> put(const QString &key, QVariant value);
    void resumeWaiters(const QString &failure);
    void resumeReady();

    QString m_path;
    QString m_quarantined;
    QString m_openError;
    Problem m_problem = Problem::None;
    QJsonObject m_kept; // unknown shapes, as read; a key written anew leaves it
    QHash<QString, QVariant> m_values;
    QSet<QString> m_changedKeys; // written or removed here since the last file write
    QTimer m_timer;
    QTimer m_retryTimer;
    bool m_dirty = false;
    bool m_failing = false; // the last file write failed (logged once per run of failures)
    int m_writeCount = 0;
    std::vector<Waiter> m_waiters;
    // Writers whose file write was attempted, resumed from the event loop; the store resumes
    // any left when it goes, so no writer stays suspended after it (the loop may have ended).
    std::vector<std::coroutine_handle<>> m_ready;
    bool m_resumeQueued = false;
    bool m_closing = false;
};

// Holder of the opened store. Readers treat a null `prefs` as a store holding no value.
struct StorageManager {
    static inline PrefStore *prefs = nullptr;
    // Opens the store at `path` (default location when empty). Safe to call again.
    static PrefStore *init(const QString &path = {});
    // Flushes and closes the store (called at exit).
    static void shutdown();
};
