#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// Access to the installation's device key (`deviceId`) and session token
// (`sessionToken`). Despite the name no database is involved: both go through
// SecretStore::instance() (the keyring, or the owner-only preference file).
class SQLiteDbProvider {
public:
    static SQLiteDbProvider *db();

    // The stored device key, or none. Throws std::logic_error when the preference
    // store is not open.
    QCoro::Task<std::optional<QString>> getKey();
    // Stores the device key (after a successful first registration).
    QCoro::Task<> setKey(QString key);
    // The stored session token ("" after the service refused it), or none.
    QCoro::Task<std::optional<QString>> getSessionToken();
    // Completes once stored.
    QCoro::Task<> setSessionToken(QString token);
};
