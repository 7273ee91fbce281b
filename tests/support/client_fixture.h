#pragma once

#include "process_fixture.h"

#include <QString>

class PrefStore;

// A clean service client for one test: the process fixture's store (also holding the
// credentials, never the real keyring) and run-time state, with the base address set to
// `baseUrl`, and httpConnection::con() without a token and with its default bounds.
// Registrations are left alone. Everything is put back on destruction.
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

    ProcessFixture &process() { return m_process; }

private:
    ProcessFixture m_process{{.resetLocator = false}};
};
