#pragma once

#include "catalogue/proxy.h"
#include "controllers/proxy_list_model.h"
#include "quality/server_quality_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The best-server card's test run: probes every proxy of the list on screen, six at a time,
// ranks them and keeps the best one that has a latency. The list is read afresh at every
// step, so a run goes on with whatever list the card holds. Owned by the card: a run whose
// card is gone stops after the current wave without ranking.
class BestServerRun : public QObject {
    Q_OBJECT
    // The list to test (the proxy list model of the kind on screen).
    Q_PROPERTY(QObject *servers READ serversObject WRITE setServersObject NOTIFY serversChanged)
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(int done READ done NOTIFY stateChanged)
    // The current length of the list.
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(bool hasBest READ hasBest NOTIFY stateChanged)
    Q_PROPERTY(QString bestAddress READ bestAddress NOTIFY stateChanged)
    Q_PROPERTY(QString bestLink READ bestLink NOTIFY stateChanged)
    // Milliseconds, undefined without a best.
    Q_PROPERTY(QVariant bestLatency READ bestLatency NOTIFY stateChanged)
    Q_PROPERTY(int bestStabilityPercent READ bestStabilityPercent NOTIFY stateChanged)
    // Translation key of why the best was picked; empty without a best.
    Q_PROPERTY(QString reasonKey READ reasonKey NOTIFY stateChanged)

public:
    using Prober = std::function<QCoro::Task<std::optional<int>>(QString host, QString port)>;
    using ListSource = std::function<QList<Proxy>()>;

    static constexpr int waveSize = 6;

    explicit BestServerRun(QObject *parent = nullptr);

    // fast: latency known and at most 300 ms; steady: stability (0 when none) at least 0.8.
    static QString reasonKeyFor(std::optional<int> latencyMs, std::optional<double> stability);

    ProxyListModel *servers() const { return m_model; }
    QObject *serversObject() const;
    void setServersObject(QObject *model);
    void setServers(ProxyListModel *model);
    // Test seam: a plain list instead of a model.
    void setListSource(ListSource source) { m_source = std::move(source); }
    // Test seam: how proxies are probed (default: probe and record through the quality service).
    void setProber(Prober prober) { m_prober = std::move(prober); }

    bool running() const { return m_running; }
    int done() const { return m_done; }
    int total() const { return int(currentList().size()); }
    bool hasBest() const { return m_best.has_value(); }
    const std::optional<ScoredServer> &best() const { return m_best; }
    QString bestAddress() const { return m_best ? m_best->server.address : QString(); }
    QString bestLink() const { return m_best ? m_best->server.tgLink() : QString(); }
    QVariant bestLatency() const { return m_best ? m_best->latencyValue() : QVariant(); }
    int bestStabilityPercent() const { return m_best ? m_best->stabilityPercent() : 0; }
    QString reasonKey() const;

    // Ignored while running or when the list is empty.
    Q_INVOKABLE void run();
    QCoro::Task<> runTask();

Q_SIGNALS:
    void serversChanged();
    void stateChanged();
    void totalChanged();

private:
    QList<Proxy> currentList() const;

    QPointer<ProxyListModel> m_model;
    ListSource m_source;
    Prober m_prober;
    bool m_running = false;
    int m_done = 0;
    std::optional<ScoredServer> m_best;
};
