#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Where the installation's credentials (the device key and the session token) are kept.
// Reads give none for a key that was never written.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;

    // The process-wide store, made on first use: the system keyring with the preference
    // file as fallback, or the preference file alone when the environment variable
    // OMBREL_SECRET_STORE is "file" (test runs, so that no test reaches a real keyring).
    static SecretStore *instance();
    // Replaces the process-wide store (tests, or wiring at start).
    static void setInstance(std::unique_ptr<SecretStore> store);
};

// The owner-only preference file (StorageManager::prefs). Without an open store reads
// give none and writes do nothing.
class PrefSecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key);
};

// Test fake.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QHash<QString, QString> values;
};

// One entry per key in a keyring, under the service name "ombrel".
class KeyringBackend {
public:
    enum class Status { Ok, NotFound, Failed };
    struct ReadResult {
        Status status = Status::Failed;
        QString value;
    };
    virtual ~KeyringBackend() = default;
    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
};

// The desktop keyring through QtKeychain (Secret Service), without the insecure
// plain-file fallback of QtKeychain itself.
class QtKeychainBackend : public KeyringBackend {
public:
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
};

// Keyring first, preference file as fallback. Every keyring operation is bounded by
// `timeout` (a Secret Service that never answers must not stall the client; a locked
// keyring's unlock prompt gets that long); after one failure or time-out the keyring is
// left alone for the rest of the run. A value still in the file (written while the
// keyring was unavailable) is the newest one: once the keyring works it is moved there
// and removed from the file.
class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(std::unique_ptr<KeyringBackend> backend,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    bool keyringAvailable() const { return m_available; }

private:
    std::unique_ptr<KeyringBackend> m_backend;
    std::chrono::milliseconds m_timeout;
    PrefSecretStore m_file;
    bool m_available = true;
};
