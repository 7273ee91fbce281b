/*
 * Forwards both credentials to the process-wide secret store, looked up afresh on each call, so a
 * store replaced through setInstance() takes effect at once.
 */
#include "client/sqlite_db_provider.h"

#include "client/secret_store.h"
#include "platform/pref_keys.h"

#include <stdexcept>

SQLiteDbProvider *SQLiteDbProvider::db() {
    static SQLiteDbProvider instance;
    return &instance;
}

QCoro::Task<std::optional<QString>> SQLiteDbProvider::getKey() {
    // Without an open preference store the file-backed read would give none, which looks like a
    // key never stored; throwing keeps the two cases apart.
    if (!StorageManager::prefs)
        throw std::logic_error("The preference store is not open");
    co_return co_await SecretStore::instance()->read(PrefKeys::deviceId.key());
}

QCoro::Task<> SQLiteDbProvider::setKey(QString key) {
    co_await SecretStore::instance()->write(PrefKeys::deviceId.key(), key);
}

QCoro::Task<std::optional<QString>> SQLiteDbProvider::getSessionToken() {
    co_return co_await SecretStore::instance()->read(PrefKeys::sessionToken.key());
}

QCoro::Task<> SQLiteDbProvider::setSessionToken(QString token) {
    co_await SecretStore::instance()->write(PrefKeys::sessionToken.key(), token);
}
