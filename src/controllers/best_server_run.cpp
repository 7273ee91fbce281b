/*
 * Runs a latency test over a proxy list and publishes its progress and winner. runTask() starts
 * the probes of one wave together, collects their latencies in a map keyed by host and port, and
 * gives the list and the map to the quality service for ranking. m_running keeps a second run out
 * until the ranking is done.
 */
#include "controllers/best_server_run.h"

#include "client/detached_task.h"
#include "controllers/proxy_list_model.h"

#include <QHash>

#include <algorithm>
#include <vector>

BestServerRun::BestServerRun(QObject *parent) : QObject(parent) {}

// For example, 280 ms with stability 0.85 is fast and steady, 300 ms without a stability is fast,
// 450 ms with 0.8 is steady, and 450 ms with 0.5 falls through to community.
QString BestServerRun::reasonKeyFor(std::optional<int> latencyMs, std::optional<double> stability) {
    const bool fast = latencyMs && *latencyMs <= 300;
    const bool steady = stability.value_or(0) >= 0.8;
    if (fast && steady)
        return QStringLiteral("best.reason.fastAndSteady");
    if (fast)
        return QStringLiteral("best.reason.fast");
    if (steady)
        return QStringLiteral("best.reason.steady");
    return QStringLiteral("best.reason.community");
}

QString BestServerRun::reasonKey() const {
    return m_best ? reasonKeyFor(m_best->latencyMs, m_best->stability) : QString();
}

void BestServerRun::setServers(ProxyListModel *model) {
    if (m_model == model)
        return;
    // Otherwise count changes of the old model would still be announced as changes of `total`.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model)
        connect(model, &KeyedListModel::countChanged, this, &BestServerRun::totalChanged);
    Q_EMIT serversChanged();
    Q_EMIT totalChanged();
}

QObject *BestServerRun::serversObject() const {
    return m_model;
}

void BestServerRun::setServersObject(QObject *model) {
    // An object of another type casts to null and so clears the list.
    setServers(qobject_cast<ProxyListModel *>(model));
}

QList<Proxy> BestServerRun::currentList() const {
    if (m_source)
        return m_source();
    return m_model ? m_model->items() : QList<Proxy>();
}

void BestServerRun::run() {
    runTask();
}

QCoro::Task<> BestServerRun::runTask() {
    if (m_running || currentList().isEmpty())
        co_return;
    QPointer<BestServerRun> self(this);
    m_running = true;
    m_best.reset();
    m_done = 0;
    Q_EMIT stateChanged();

    QHash<QString, std::optional<int>> live;
    // The prober is copied so the waves in flight never reach into a card that is gone.
    const Prober prober = m_prober;
    // With 14 proxies the offsets are 0, 6 and 12, the waves hold 6, 6 and 2, and m_done goes 6,
    // 12, 14.
    for (int offset = 0; offset < self->currentList().size(); offset += waveSize) {
        const QList<Proxy> batch = self->currentList().mid(offset, waveSize);
        std::vector<QCoro::Task<std::optional<int>>> probes;
        probes.reserve(batch.size());
        for (const Proxy &p : batch) {
            if (prober)
                probes.push_back(prober(p.address, p.port));
            else
                probes.push_back(ServerQualityService::instance()->probeAndRecord(p.address, p.port));
        }
        // All of the wave are running; wait for the slowest.
        for (int i = 0; i < int(probes.size()); ++i) {
            // Stays empty when the probe throws, so one failure neither stops the wave nor loses
            // the proxy from the map.
            std::optional<int> latency;
            try {
                latency = co_await std::move(probes[i]);
            } catch (...) {
                logFailure(lcLists, "probing a server for the best-server run");
            }
            live.insert(ServerQualityService::keyFor(batch.at(i).address, batch.at(i).port), latency);
        }
        if (!self)
            co_return;
        // The list may have shrunk during the wave: offset 6 plus a batch of 4 gives 10, but with
        // 8 proxies left the count shown is 8.
        self->m_done = std::clamp(offset + int(batch.size()), 0, int(self->currentList().size()));
        Q_EMIT self->stateChanged();
    }

    const QList<ScoredServer> ranked = ServerQualityService::instance()->rank(self->currentList(), live);
    self->m_running = false;
    // The first ranked entry with a latency wins. If none has one, m_best stays empty and the run
    // ends without a best.
    for (const ScoredServer &s : ranked) {
        if (s.latencyMs) {
            self->m_best = s;
            break;
        }
    }
    Q_EMIT self->stateChanged();
}
