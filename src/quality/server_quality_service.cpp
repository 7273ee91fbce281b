#include "quality/server_quality_service.h"

#include "app/service_locator.h"
#include "platform/pref_store.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>

#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace {

// The range of instants the history can hold (that of an ECMAScript date, ±8.64e15 ms);
// a stored time beyond it is treated as unreadable rather than overflowing.
constexpr qint64 maxStoredMinutes = 8'640'000'000'000'000LL / 60000;

} // namespace

ServerQualityService::ServerQualityService(QObject *parent) : QObject(parent) {}

ServerQualityService *ServerQualityService::to() {
    return ServiceLocator::find<ServerQualityService>();
}

ServerQualityService *ServerQualityService::instance() {
    if (ServiceLocator::isRegistered<ServerQualityService>())
        return ServiceLocator::find<ServerQualityService>();
    return ServiceLocator::put(new ServerQualityService);
}

qint64 ServerQualityService::probePort(const QString &port) {
    bool ok = false;
    const qint64 n = port.toLongLong(&ok, 10);
    return ok ? n : 443;
}

QList<QualitySample> ServerQualityService::parseHistory(const QString &text) {
    QList<QualitySample> samples;
    if (text.isEmpty())
        return samples;
    const auto pieces = QStringView(text).split(QLatin1Char(','));
    samples.reserve(pieces.size());
    for (const QStringView piece : pieces) {
        const auto parts = piece.split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        bool okTime = false;
        bool okLatency = false;
        const qint64 minutes = parts[0].toLongLong(&okTime, 10);
        const int latency = parts[1].toInt(&okLatency, 10);
        if (!okTime || !okLatency || minutes > maxStoredMinutes || minutes < -maxStoredMinutes)
            continue;
        QualitySample s;
        s.at = QDateTime::fromMSecsSinceEpoch(minutes * 60000, Qt::UTC);
        if (latency >= 0)
            s.latencyMs = latency;
        samples.append(s);
    }
    return samples;
}

QString ServerQualityService::formatHistory(const QList<QualitySample> &samples) {
    QString out;
    out.reserve(samples.size() * 14);
    for (const QualitySample &s : samples) {
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += QString::number(s.at.toMSecsSinceEpoch() / 60000);
        out += QLatin1Char(':');
        out += QString::number(s.latencyMs ? *s.latencyMs : -1);
    }
    return out;
}

QCoro::Task<std::optional<int>> ServerQualityService::probe(const QString &host, const QString &port) {
    const qint64 portNumber = probePort(port);
    if (portNumber < 1 || portNumber > 65535)
        co_return std::nullopt;

    const QDeadlineTimer deadline(m_probeTimeout);
    QElapsedTimer stopwatch;
    stopwatch.start();
    QTcpSocket socket;
    socket.connectToHost(host, quint16(portNumber));
    // Waiting on state changes (rather than on connected() alone) ends a refused or
    // unresolvable attempt as soon as the socket gives up.
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            co_return std::nullopt;
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (left <= std::chrono::milliseconds::zero())
            co_return std::nullopt;
        const auto changed = co_await qCoro(&socket, &QAbstractSocket::stateChanged, left);
        if (!changed && socket.state() != QAbstractSocket::ConnectedState)
            co_return std::nullopt;
    }
    const auto elapsed = stopwatch.elapsed();
    socket.abort();
    co_return int(std::min<qint64>(elapsed, std::numeric_limits<int>::max()));
}

QCoro::Task<std::optional<int>> ServerQualityService::probeAndRecord(const QString &host,
                                                                     const QString &port) {
    QPointer<ServerQualityService> self(this);
    const std::optional<int> result = co_await probe(host, port);
    if (self)
        co_await self->record(host, port, result);
    co_return result;
}

QCoro::Task<> ServerQualityService::record(const QString &host, const QString &port,
                                           std::optional<int> latencyMs) {
    PrefStore *prefs = StorageManager::prefs;
    if (!prefs)
        co_return;

    QList<QualitySample> samples = historyFor(host, port);
    const QDateTime at = now();
    samples.append(QualitySample{at, latencyMs});

    const qint64 cutoff = at.toMSecsSinceEpoch() - maxAgeSecs * 1000;
    samples.removeIf([cutoff](const QualitySample &s) { return s.at.toMSecsSinceEpoch() <= cutoff; });
    if (samples.size() > maxSamples)
        samples.remove(0, samples.size() - maxSamples);

    // The store takes the new text before its task first suspends, so readers see it at once
    // and two records of one key completing back to back both land.
    QCoro::Task<> write = prefs->setString(prefKeyFor(host, port), formatHistory(samples));
    Q_EMIT historyChanged(keyFor(host, port));
    co_await std::move(write);
}

QList<QualitySample> ServerQualityService::historyFor(const QString &host, const QString &port) const {
    const PrefStore *prefs = StorageManager::prefs;
    if (!prefs)
        return {};
    const auto text = prefs->getString(prefKeyFor(host, port));
    if (!text)
        return {};
    return parseHistory(*text);
}

std::optional<double> ServerQualityService::stabilityFor(const QString &host, const QString &port) const {
    const auto samples = historyFor(host, port);
    if (samples.isEmpty())
        return std::nullopt;
    const auto ok = std::count_if(samples.cbegin(), samples.cend(),
                                  [](const QualitySample &s) { return s.latencyMs.has_value(); });
    return double(ok) / double(samples.size());
}

std::optional<int> ServerQualityService::typicalLatency(const QString &host, const QString &port) const {
    const auto samples = historyFor(host, port);
    QVarLengthArray<int, maxSamples> latencies;
    for (const QualitySample &s : samples) {
        if (s.latencyMs)
            latencies.append(*s.latencyMs);
    }
    if (latencies.isEmpty())
        return std::nullopt;
    std::sort(latencies.begin(), latencies.end());
    return latencies[latencies.size() / 2];
}
