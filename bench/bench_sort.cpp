// Re-sorting a long proxy list by measured latency: ProxyController::setSort(ping) over 2,000
// proxies whose hosts each have a full stored history (24 samples), the list model applying
// the new order as row moves. Goal: under 50 ms per re-sort.

#include "base/service_locator.h"
#include "controllers/proxy_controller.h"
#include "platform/pref_store.h"
#include "quality/server_quality_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int proxyCount = 2000;

ProxyPage s_page;

// Ignores its arguments and returns the whole page whatever is asked for.
QCoro::Task<ProxyPage> servePage(QString, int) {
    co_return s_page;
}

// Needs a non-empty list; for the 15 rounds it reads index 7, the exact middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    PrefStore prefs(dir.filePath("prefs.json"));
    prefs.setSaveDelay(60000); // keep file writes out of the measurement
    StorageManager::prefs = &prefs;
    ServerQualityService *quality = ServerQualityService::instance();

    QRandomGenerator rng(7);
    const qint64 nowMin = QDateTime::currentMSecsSinceEpoch() / 60000;
    for (int i = 0; i < proxyCount; ++i) {
        Proxy p;
        p.id = i + 1;
        p.address = QStringLiteral("198.51.%1.%2").arg(i / 250).arg(i % 250);
        p.port = QString::number(443 + i % 3);
        p.secret = QStringLiteral("ee00112233445566778899aabbccddeeff");
        p.percent = int(rng.bounded(101));
        p.createdAt = QDateTime::fromSecsSinceEpoch(1714557600 + qint64(rng.bounded(1000000)), Qt::UTC);
        s_page.items.append(p);
        if (i % 10 == 9)
            continue; // some were never probed
        QStringList samples;
        for (int k = 0; k < ServerQualityService::maxSamples; ++k) {
            const bool ok = rng.bounded(6) != 0;
            // A sample is "minute:latency", oldest first, with -1 for a failed probe, about one in
            // six. With 24 samples the minutes run from nowMin - 24 to nowMin - 1.
            samples << QStringLiteral("%1:%2").arg(nowMin - 24 + k).arg(ok ? int(20 + rng.bounded(900)) : -1);
        }
        QCoro::Task<> write =
            prefs.setString(ServerQualityService::prefKeyFor(p.address, p.port), samples.join(','));
        Q_UNUSED(write);
    }

    ProxyController controller;
    controller.setFetcher(servePage);
    QCoro::waitFor(controller.load(QStringLiteral("our")));
    // A short list would sort faster and make the figures meaningless.
    if (controller.listFor(QStringLiteral("our")).size() != proxyCount) {
        std::fprintf(stderr, "list not loaded\n");
        return 1;
    }

    std::vector<double> toPing;
    std::vector<double> toTime;
    std::vector<double> sortOnly;
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer t;
        t.start();
        controller.setSort(ProxySort::ping);
        toPing.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        controller.setSort(ProxySort::time);
        toTime.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        // Bypasses setSort, so the model's row moves are not part of this figure.
        const auto sorted =
            ProxyController::sorted(controller.listFor(QStringLiteral("our")), ProxySort::ping);
        sortOnly.push_back(t.nsecsElapsed() / 1e6);
        Q_UNUSED(sorted);
    }

    std::printf("proxies: %d, histories: %d samples each (10%% none)\n", proxyCount,
                ServerQualityService::maxSamples);
    std::printf(
        "setSort(ping) from time, list model moves included: median %.2f ms, max %.2f ms (goal < 50 ms)\n",
        median(toPing), *std::max_element(toPing.begin(), toPing.end()));
    std::printf("setSort(time) from ping: median %.2f ms\n", median(toTime));
    std::printf("sorting alone by typical latency: median %.2f ms\n", median(sortOnly));
    Q_UNUSED(quality);
    // The store lives on this stack frame, so the global pointer is cleared before it goes.
    StorageManager::prefs = nullptr;
    ServiceLocator::reset();
    return 0;
}
