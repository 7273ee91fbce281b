#pragma once

#include "client/api_exception.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Where the installation's credentials (the device key and the session token) are kept.
// Reads give none for a key that was never written. A read that cannot tell (a keyring
// that did not answer in time) throws the ApiException `secretUnknown()` instead: the
// value may well be there, so it must never be taken for a missing one.
class SecretStore {
public:
    static ApiException secretUnknown() {
        return {QStringLiteral("keyring_timeout"), QStringLiteral("The keyring did not answer in time")};
    }
    static bool isUnknown(const ApiException &e) { return e.code == secretUnknown().code; }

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

// Keyring first, preference file as fallback. Every keyring call is awaited at most
// `timeout` (a locked keyring's unlock prompt gets that long). A read that runs out of time
// throws `secretUnknown()` and keeps running: the next read of that key waits for the same
// call, so an unlock prompt is asked once and its late answer is used. A write that runs
// out of time keeps its value in the file meanwhile. Only a keyring that refuses (no
// Secret Service, access denied) is left alone for the rest of the run. A value still in
// the file (written while the keyring was unavailable or slow) is the newest one: it is
// read from there and moved to the keyring in the background.
class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(std::unique_ptr<KeyringBackend> backend,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    ~KeyringSecretStore() override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    bool keyringAvailable() const;

    struct State; // shared with the keyring calls still running

private:
    std::shared_ptr<State> m_state;
    std::chrono::milliseconds m_timeout;
};
