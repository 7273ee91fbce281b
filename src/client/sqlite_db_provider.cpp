#include "client/sqlite_db_provider.h"

#include "client/secret_store.h"
#include "platform/pref_store.h"

#include <stdexcept>

namespace {
const QString kDeviceId = QStringLiteral("deviceId");
const QString kSessionToken = QStringLiteral("sessionToken");
} // namespace

SQLiteDbProvider *SQLiteDbProvider::db() {
    static SQLiteDbProvider instance;
    return &instance;
}

QCoro::Task<std::optional<QString>> SQLiteDbProvider::getKey() {
    if (!StorageManager::prefs)
        throw std::logic_error("The preference store is not open");
    co_return co_await SecretStore::instance()->read(kDeviceId);
}

QCoro::Task<> SQLiteDbProvider::setKey(QString key) {
    co_await SecretStore::instance()->write(kDeviceId, key);
}

QCoro::Task<std::optional<QString>> SQLiteDbProvider::getSessionToken() {
    co_return co_await SecretStore::instance()->read(kSessionToken);
}

QCoro::Task<> SQLiteDbProvider::setSessionToken(QString token) {
    co_await SecretStore::instance()->write(kSessionToken, token);
}
