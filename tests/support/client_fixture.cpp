/*
 * Brings the process-wide client state to a known starting point for one test and resets the
 * connection and credential store afterwards. The constructor acts on the shared httpConnection,
 * the secret store and the address policy, while preferences come from m_process.
 */
#include "client_fixture.h"

#include "client/http_connection.h"
#include "client/secret_store.h"
#include "client/static.h"
#include "controllers/base_address_policy.h"
#include "platform/pref_store.h"
#include "task_runner.h"

ClientFixture::ClientFixture(const QString &baseUrl) {
    SecretStore::setInstance(std::make_unique<PrefSecretStore>());
    base_address_policy::reset();
    // An empty address leaves Static::baseUrl as it was.
    if (!baseUrl.isEmpty())
        Static::baseUrl = baseUrl;
    httpConnection *con = httpConnection::con();
    con->clearToken();
    con->setExchangeTimeout(httpConnection::defaultExchangeTimeout);
    con->setPingTimeout(httpConnection::defaultPingTimeout);
    con->setClock({});
}

// The body runs before m_process is destroyed, so the connection and secret store are reset while
// that fixture still exists.
ClientFixture::~ClientFixture() {
    httpConnection *con = httpConnection::con();
    con->clearToken();
    con->setExchangeTimeout(httpConnection::defaultExchangeTimeout);
    con->setPingTimeout(httpConnection::defaultPingTimeout);
    con->setClock({});
    SecretStore::setInstance(nullptr);
}

PrefStore *ClientFixture::prefs() const {
    return m_process.prefs();
}

QString ClientFixture::prefsPath() const {
    return m_process.prefsPath();
}

void ClientFixture::storeDeviceKey(const QString &key) {
    runTask(StorageManager::prefs->setString(QStringLiteral("deviceId"), key));
}

void ClientFixture::storeSessionToken(const QString &token) {
    runTask(StorageManager::prefs->setString(QStringLiteral("sessionToken"), token));
}
