#include "client/secret_store.h"

#include "client/bounded_task.h"
#include "platform/pref_store.h"

#include <QCoroSignal>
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

KeyringSecretStore::KeyringSecretStore(std::unique_ptr<KeyringBackend> backend,
                                       std::chrono::milliseconds timeout)
    : m_backend(std::move(backend)), m_timeout(timeout) {}

QCoro::Task<std::optional<QString>> KeyringSecretStore::read(QString key) {
    const std::optional<QString> inFile = co_await m_file.read(key);
    if (!m_available)
        co_return inFile;
    if (inFile) {
        // Left over from a run without a keyring, so newer than anything in the keyring.
        const auto moved = co_await awaitWithin(m_backend->write(key, *inFile), m_timeout);
        if (moved && *moved)
            co_await m_file.remove(key);
        else
            m_available = false;
        co_return inFile;
    }
    const auto result = co_await awaitWithin(m_backend->read(key), m_timeout);
    if (!result || result->status == KeyringBackend::Status::Failed) {
        m_available = false;
        co_return std::nullopt;
    }
    if (result->status == KeyringBackend::Status::NotFound)
        co_return std::nullopt;
    co_return result->value;
}

QCoro::Task<> KeyringSecretStore::write(QString key, QString value) {
    if (m_available) {
        const auto stored = co_await awaitWithin(m_backend->write(key, value), m_timeout);
        if (stored && *stored) {
            co_await m_file.remove(key);
            co_return;
        }
        m_available = false;
    }
    co_await m_file.write(key, value);
}
