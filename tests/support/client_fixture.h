#pragma once

#include <QString>
#include <QTemporaryDir>

class PrefStore;

// A clean service client for one test: a preference store in a temporary folder (also
// holding the credentials, never the real keyring), the run-time state at its initial
// values with the base address set to `baseUrl`, and httpConnection::con() without a
// token and with its default bounds. Everything is put back on destruction.
class ClientFixture {
public:
    explicit ClientFixture(const QString &baseUrl = {});
    ~ClientFixture();
    ClientFixture(const ClientFixture &) = delete;
    ClientFixture &operator=(const ClientFixture &) = delete;

    PrefStore *prefs() const;
    QString prefsPath() const;

    // Stores credentials as a previous run would have (awaits the store).
    void storeDeviceKey(const QString &key);
    void storeSessionToken(const QString &token);

private:
    QTemporaryDir m_dir;
};
