#include "client/secret_store.h"

#include "client/bounded_task.h"
#include "platform/pref_store.h"

#include <QCoroSignal>
#include <QSet>
#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("ombrel");

std::unique_ptr<SecretStore> &slot() {
    static std::unique_ptr<SecretStore> store;
    return store;
}
} // namespace

SecretStore *SecretStore::instance() {
    auto &store = slot();
    if (!store) {
        if (qEnvironmentVariable("OMBREL_SECRET_STORE") == QLatin1String("file"))
            store = std::make_unique<PrefSecretStore>();
        else
            store = std::make_unique<KeyringSecretStore>(std::make_unique<QtKeychainBackend>());
    }
    return store.get();
}

void SecretStore::setInstance(std::unique_ptr<SecretStore> store) {
    slot() = std::move(store);
}

// --- preference file ---

QCoro::Task<std::optional<QString>> PrefSecretStore::read(QString key) {
    if (!StorageManager::prefs)
        co_return std::nullopt;
    co_return StorageManager::prefs->getString(key);
}

QCoro::Task<> PrefSecretStore::write(QString key, QString value) {
    if (PrefStore *prefs = StorageManager::prefs)
        co_await prefs->setString(key, value);
}

QCoro::Task<> PrefSecretStore::remove(QString key) {
    PrefStore *prefs = StorageManager::prefs;
    if (!prefs || !prefs->contains(key))
        co_return;
    try {
        co_await prefs->remove(key);
    } catch (const PrefWriteError &) {
        // The keyring holds the value now; the file copy is gone from memory and the
        // store saves its removal with a later write.
    }
}

// --- memory ---

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
    const auto it = values.constFind(key);
    co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value) {
    values.insert(key, value);
    co_return;
}

// --- QtKeychain ---

QCoro::Task<KeyringBackend::ReadResult> QtKeychainBackend::read(QString key) {
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    QPointer<QKeychain::ReadPasswordJob> guard(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (!guard)
        co_return ReadResult{};
    job->deleteLater();
    switch (job->error()) {
    case QKeychain::NoError:
        co_return ReadResult{Status::Ok, job->textData()};
    case QKeychain::EntryNotFound:
        co_return ReadResult{Status::NotFound, {}};
    default:
        co_return ReadResult{};
    }
}

QCoro::Task<bool> QtKeychainBackend::write(QString key, QString value) {
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    QPointer<QKeychain::WritePasswordJob> guard(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (!guard)
        co_return false;
    job->deleteLater();
    co_return job->error() == QKeychain::NoError;
}

// --- keyring with file fallback ---

namespace {

// One keyring read in flight; every reader of its key waits for it.
struct PendingRead {
    TaskBeacon done;
    std::optional<KeyringBackend::ReadResult> result;
};

} // namespace

struct KeyringSecretStore::State {
    std::shared_ptr<KeyringBackend> backend;
    bool available = true;
    QHash<QString, std::shared_ptr<PendingRead>> reads;
    QSet<QString> moving; // file values on their way into the keyring
};

namespace {

// The calls below hold the backend and never the store, which may be gone by the time a
// slow keyring answers.
QCoro::Task<> driveRead(std::shared_ptr<KeyringBackend> backend, QString key,
                        std::shared_ptr<PendingRead> pending, std::weak_ptr<KeyringSecretStore::State> weak) {
    KeyringBackend::ReadResult result;
    try {
        result = co_await backend->read(key);
    } catch (...) {
        result = {};
    }
    pending->result = result;
    if (const auto state = weak.lock(); state && state->reads.value(key) == pending)
        state->reads.remove(key);
    Q_EMIT pending->done.fired();
}

QCoro::Task<bool> writeHolding(std::shared_ptr<KeyringBackend> backend, QString key, QString value) {
    try {
        co_return co_await backend->write(key, value);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> moveToKeyring(std::weak_ptr<KeyringSecretStore::State> weak, QString key, QString value) {
    std::shared_ptr<KeyringBackend> backend;
    if (const auto state = weak.lock()) {
        state->moving.insert(key);
        backend = state->backend;
    }
    if (!backend)
        co_return;
    const bool stored = co_await writeHolding(backend, key, value);
    if (const auto state = weak.lock()) {
        state->moving.remove(key);
        if (!stored)
            state->available = false;
    }
    if (!stored)
        co_return;
    // Only the value that moved leaves the file; a newer one written meanwhile stays.
    PrefSecretStore file;
    if (co_await file.read(key) == value)
        co_await file.remove(key);
}

} // namespace

KeyringSecretStore::KeyringSecretStore(std::unique_ptr<KeyringBackend> backend,
                                       std::chrono::milliseconds timeout)
    : m_state(std::make_shared<State>()), m_timeout(timeout) {
    m_state->backend = std::move(backend);
}

KeyringSecretStore::~KeyringSecretStore() = default;

bool KeyringSecretStore::keyringAvailable() const {
    return m_state->available;
}

QCoro::Task<std::optional<QString>> KeyringSecretStore::read(QString key) {
    const std::shared_ptr<State> state = m_state;
    const std::chrono::milliseconds timeout = m_timeout;
    PrefSecretStore file;
    const std::optional<QString> inFile = co_await file.read(key);
    if (!state->available)
        co_return inFile;
    if (inFile) {
        // Left over from a run without a keyring (or a slow one), so newer than anything
        // in the keyring; moving it must not hold up the reader.
        if (!state->moving.contains(key))
            moveToKeyring(state, key, *inFile);
        co_return inFile;
    }
    std::shared_ptr<PendingRead> pending = state->reads.value(key);
    if (!pending) {
        pending = std::make_shared<PendingRead>();
        state->reads.insert(key, pending);
        driveRead(state->backend, key, pending, state);
    }
    if (!pending->result)
        co_await qCoro(&pending->done, &TaskBeacon::fired, timeout);
    if (!pending->result)
        throw secretUnknown();
    switch (pending->result->status) {
    case KeyringBackend::Status::Ok:
        co_return pending->result->value;
    case KeyringBackend::Status::NotFound:
        co_return std::nullopt;
    case KeyringBackend::Status::Failed:
        break;
    }
    state->available = false;
    co_return co_await file.read(key);
}

QCoro::Task<> KeyringSecretStore::write(QString key, QString value) {
    const std::shared_ptr<State> state = m_state;
    PrefSecretStore file;
    if (state->available) {
        const auto stored = co_await awaitWithin(writeHolding(state->backend, key, value), m_timeout);
        if (stored && *stored) {
            // A read still waiting on the keyring would give the value before this one.
            state->reads.remove(key);
            co_await file.remove(key);
            co_return;
        }
        if (stored)
            state->available = false;
        // Refused, or no answer yet: the file keeps the value until the keyring takes it.
    }
    co_await file.write(key, value);
}
