/*
 * Feeds the proxy and V2Ray controllers with pages given by the caller. The first serve, hold or
 * fail call installs a fetcher in both controllers; each fetch then passes a shared gate that logs
 * its key, waits while held, and fails or looks its page up in m_pages. The released signal wakes
 * waiting fetches as well as probes held by holdProbes(). Update, promotion and latency samples
 * skip the gate and go straight to process-wide state.
 */
#include "catalogue_samples.h"

#include "base/service_locator.h"
#include "client/static.h"
#include "controllers/activity_controller.h"
#include "controllers/ads_service.h"
#include "controllers/best_server_run.h"
#include "controllers/promotions.h"
#include "controllers/proxy_controller.h"
#include "controllers/v2ray_controller.h"
#include "platform/pref_store.h"
#include "quality/server_quality_service.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QPointer>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Missing keys become 0 or an empty string, except the port, which falls back to 443.
Proxy proxyFrom(const QVariantMap &m) {
    Proxy p;
    p.id = m.value(QStringLiteral("id")).toLongLong();
    p.address = m.value(QStringLiteral("address")).toString();
    p.port = m.value(QStringLiteral("port"), QStringLiteral("443")).toString();
    p.secret = m.value(QStringLiteral("secret")).toString();
    p.percent = m.value(QStringLiteral("percent")).toLongLong();
    const QString created = m.value(QStringLiteral("createdAt")).toString();
    if (!created.isEmpty())
        p.createdAt = parseIsoDateTime(created);
    return p;
}

} // namespace

void CatalogueSamples::ensureServices() {
    // Samples never touch the user's preferences: without a store, a throw-away one.
    if (!StorageManager::prefs) {
        // Static, so that the folder lasts as long as the process and the store's file keeps a
        // valid place.
        static QTemporaryDir dir;
        StorageManager::init(dir.filePath(QStringLiteral("sample-preferences.json")));
    }
    ServerQualityService::instance();
    if (!ServiceLocator::isRegistered<ProxyController>())
        ServiceLocator::put(new ProxyController);
    if (!ServiceLocator::isRegistered<V2rayController>())
        ServiceLocator::put(new V2rayController);
    if (!ServiceLocator::isRegistered<ActivityController>())
        ServiceLocator::put(new ActivityController);
    if (!ServiceLocator::isRegistered<AdsService>())
        ServiceLocator::put(new AdsService);
}

void CatalogueSamples::install() {
    if (m_installed)
        return;
    m_installed = true;
    ensureServices();
    // The fetchers stay in the controllers and may run after this object is gone, so they hold a
    // guarded pointer instead of this.
    QPointer<CatalogueSamples> self(this);
    // Waits while held and fails while asked to; the samples object outlives every fetch
    // (it is a QML singleton), the guard only keeps a torn-down test from crashing.
    auto gate = [self](QString key) -> QCoro::Task<QVariantMap> {
        if (!self)
            throw std::runtime_error("samples gone");
        // Logged before the wait, so fetched() also lists fetches that are still held or fail
        // later.
        self->m_fetched << key;
        if (self->m_held)
            co_await qCoro(self.data(), &CatalogueSamples::released);
        // Both are tested after the wait: the object may have gone meanwhile, and a failFetches()
        // call made during a hold also applies to fetches already waiting.
        if (!self || self->m_fail)
            throw std::runtime_error("sample fetch failed");
        const QStringList parts = key.split(QLatin1Char(':'));
        const QVariantList pages = self->m_pages.value(parts.first());
        const int page = parts.last().toInt();
        // Pages count from 1. The key "my:2" reads the second entry stored under "my"; if only one
        // page is stored, the result is an empty map, which the fetchers turn into no items and
        // hasMore false.
        co_return page >= 1 && page <= pages.size() ? pages.at(page - 1).toMap() : QVariantMap();
    };
    ProxyController::to()->setFetcher([gate](const QString &kind, int page) -> QCoro::Task<ProxyPage> {
        const QVariantMap m = co_await gate(kind + QLatin1Char(':') + QString::number(page));
        ProxyPage out;
        for (const QVariant &item : m.value(QStringLiteral("items")).toList())
            out.items << proxyFrom(item.toMap());
        out.hasMore = m.value(QStringLiteral("hasMore")).toBool();
        co_return out;
    });
    V2rayController::to()->setFetcher([gate](int page, int, ProxySort) -> QCoro::Task<V2rayPage> {
        const QVariantMap m = co_await gate(QStringLiteral("v2ray:") + QString::number(page));
        V2rayPage out;
        for (const QVariant &item : m.value(QStringLiteral("items")).toList()) {
            const QVariantMap c = item.toMap();
            const QString country = c.value(QStringLiteral("country")).toString();
            // An absent or empty country is passed as no value, not as an empty string.
            out.items << V2rayConfig::make(
                c.value(QStringLiteral("id")).toLongLong(), c.value(QStringLiteral("link")).toString(),
                c.value(QStringLiteral("percent")).toInt(), std::nullopt,
                country.isEmpty() ? std::nullopt : std::optional<QString>(country));
        }
        out.hasMore = m.value(QStringLiteral("hasMore")).toBool();
        co_return out;
    });
}

void CatalogueSamples::serveProxies(const QString &kind, const QVariantList &pages) {
    install();
    // Any kind but "our" is stored under "my", and a later call for the same key replaces its
    // pages.
    m_pages.insert(kind == QLatin1String("our") ? kind : QStringLiteral("my"), pages);
}

void CatalogueSamples::serveV2ray(const QVariantList &pages) {
    install();
    m_pages.insert(QStringLiteral("v2ray"), pages);
}

void CatalogueSamples::hold(bool held) {
    install();
    m_held = held;
}

void CatalogueSamples::release() {
    // Cleared before the signal, so that a fetch started by a resumed one does not wait again.
    m_held = false;
    Q_EMIT released();
}

void CatalogueSamples::holdProbes(QObject *bestServerRun) {
    auto *run = qobject_cast<BestServerRun *>(bestServerRun);
    // Null or an object of another type leaves everything unchanged.
    if (!run)
        return;
    QPointer<CatalogueSamples> self(this);
    run->setProber([self](QString, QString) -> QCoro::Task<std::optional<int>> {
        // This wait ignores m_held: a probe waits for the next released signal even if hold() was
        // never called.
        if (self)
            co_await qCoro(self.data(), &CatalogueSamples::released);
        co_return std::nullopt;
    });
}

void CatalogueSamples::failFetches(bool fail) {
    install();
    m_fail = fail;
}

void CatalogueSamples::recordSamples(const QString &host, const QString &port,
                                     const QVariantList &latencies) {
    for (const QVariant &l : latencies) {
        const int ms = l.toInt();
        // Any negative latency counts as a failure: {35, -1} records 35 ms and then a probe
        // without an answer.
        ServerQualityService::instance()->record(host, port, ms < 0 ? std::nullopt : std::optional<int>(ms));
    }
}

void CatalogueSamples::setUpdate(bool hasUpdate, const QString &text, const QString &textFa) {
    Static::hasUpdate = hasUpdate;
    Static::updateText = text;
    Static::updateTextFa = textFa;
}

void CatalogueSamples::setHomePromotion(bool present, int count) {
    Static::ads.clear();
    // With present false the loop never starts and the list stays empty; a count of 2 gives ids 1
    // and 2.
    for (int i = 0; present && i < count; ++i) {
        Ads ad;
        ad.id = 1 + i;
        ad.type = QStringLiteral("home");
        ad.des = QStringLiteral("Featured sample");
        Static::ads << ad;
    }
    Promotions::to()->refresh();
}
