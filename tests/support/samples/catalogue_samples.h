#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Sample catalogue contents for the gallery and the Qt Quick tests: registers the services
// the catalogue screens use when the host program has not, and gives the proxy and V2Ray
// controllers page sources that serve given pages instead of asking the service. Pages can
// be held back (to show loading states) and made to fail.
class CatalogueSamples : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Opens a throw-away preference store when the host has none, and registers the quality service, the
    // proxy and V2Ray controllers, the activity controller and the profile actions when they are not
    // registered yet.
    Q_INVOKABLE static void ensureServices();

    // Pages of a proxy kind: each page {items: [{id, address, port, secret, percent,
    // createdAt?}], hasMore}. Page n is pages[n - 1]; a page past the end is empty.
    Q_INVOKABLE void serveProxies(const QString &kind, const QVariantList &pages);
    // Pages of V2Ray configs: each page {items: [{id, link, percent, country?}], hasMore}.
    Q_INVOKABLE void serveV2ray(const QVariantList &pages);
    // While held, fetches wait; release() lets every waiting fetch answer.
    Q_INVOKABLE void hold(bool held);
    Q_INVOKABLE void release();
    // The run's probes wait until release() and then report no answer, so the run shows
    // its running look for as long as a scene needs.
    Q_INVOKABLE void holdProbes(QObject *bestServerRun);
    // Fetches fail while set.
    Q_INVOKABLE void failFetches(bool fail);
    // Pages fetched so far, as "kind:page" ("v2ray:1" for the V2Ray list).
    Q_INVOKABLE QStringList fetched() const { return m_fetched; }
    Q_INVOKABLE void clearFetched() { m_fetched.clear(); }
    // Sets the update-check result of this run as the boot sequence would.
    Q_INVOKABLE static void setUpdate(bool hasUpdate, const QString &text, const QString &textFa);
    // Replaces the promotions loaded at start with one "home" promotion, or none.
    Q_INVOKABLE static void setHomePromotion(bool present, int count = 1);
    // Adds probe samples to the history of host and port (latency in ms, -1 for a failure).
    Q_INVOKABLE static void recordSamples(const QString &host, const QString &port,
                                          const QVariantList &latencies);

Q_SIGNALS:
    void released();

private:
    void install();

    QHash<QString, QVariantList> m_pages;
    bool m_held = false;
    bool m_fail = false;
    bool m_installed = false;
    QStringList m_fetched;
};
