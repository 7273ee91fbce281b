#include "quality/server_quality_service.h"

#include "base/service_locator.h"
#include "platform/log_categories.h"
#include "platform/pref_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <QVarLengthArray>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <cstddef>
#include <limits>
#include <utility>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

// The socket's next state change, or none when `left` runs out or the socket is gone: the
// application deletes the probes' sockets when it goes, and a probe then ends instead of
// staying suspended. A change resumes the probe from the event loop, as qCoro does.
class NextState {
public:
    NextState(QTcpSocket *socket, std::chrono::milliseconds left) : m_socket(socket), m_left(left) {}
    NextState(const NextState &) = delete;
    NextState &operator=(const NextState &) = delete;

    // Awaited through a pointer: g++ 12 copies the awaiter, and this one holds a timer.
    struct Awaiter {
        NextState *state;
        bool await_ready() const noexcept { return state->m_socket.isNull(); }
        void await_suspend(std::coroutine_handle<> h) { state->suspend(h); }
        bool await_resume() const noexcept { return state->m_changed; }
    };
    Awaiter operator co_await() & { return Awaiter{this}; }

private:
    void suspend(std::coroutine_handle<> h) {
        m_handle = h;
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { finish(false); });
        QObject::connect(
            m_socket, &QAbstractSocket::stateChanged, &m_timer, [this] { finish(true); },
            Qt::QueuedConnection);
        QObject::connect(m_socket, &QObject::destroyed, &m_timer, [this] { finish(false); });
        m_timer.start(m_left);
    }

    void finish(bool changed) {
        if (!m_handle)
            return;
        m_timer.stop();
        if (m_socket)
            QObject::disconnect(m_socket, nullptr, &m_timer, nullptr);
        m_changed = changed;
        std::exchange(m_handle, {}).resume();
    }

    QPointer<QTcpSocket> m_socket;
    std::chrono::milliseconds m_left;
    QTimer m_timer;
    std::coroutine_handle<> m_handle;
    bool m_changed = false;
};

// The range of instants the history can hold (that of an ECMAScript date, ±8.64e15 ms);
// a stored time beyond it is treated as unreadable rather than overflowing.
constexpr qint64 maxStoredMinutes = 8'640'000'000'000'000LL / 60000;

// A decimal integer with an optional sign and surrounding blanks, as the stored history
// holds them. Parsed by hand: this runs for every element of a list sorted by latency.
bool parseDecimal(QStringView text, qint64 &out) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.sliced(1);
    }
    if (text.isEmpty() || text.size() > 18)
        return false;
    qint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return false;
        value = value * 10 + (u - u'0');
    }
    out = negative ? -value : value;
    return true;
}

// Calls `fn(minutes, latency)` for every readable entry of a stored history, in order;
// latency < 0 is a failed probe.
template <class Fn> void forEachStoredSample(QStringView text, Fn &&fn) {
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (true) {
        const char16_t *const pieceStart = p;
        const char16_t *colon = nullptr;
        bool oneColon = true;
        for (; p != end && *p != u','; ++p) {
            if (*p == u':') {
                oneColon = colon == nullptr;
                colon = p;
            }
        }
        qint64 minutes = 0;
        qint64 latency = 0;
        if (colon && oneColon && parseDecimal(QStringView(pieceStart, colon), minutes) &&
            parseDecimal(QStringView(colon + 1, p), latency) && latency <= std::numeric_limits<int>::max() &&
            latency >= std::numeric_limits<int>::min() && minutes <= maxStoredMinutes &&
            minutes >= -maxStoredMinutes)
            fn(minutes, int(latency));
        if (p == end)
            break;
        ++p;
    }
}

// How long ago the kernel saw the TCP handshake of `socket` complete, in milliseconds; 0 when
// it cannot tell. Below a few clock ticks the figure is noise and the socket's own report
// is the better stamp.
qint64 msSinceHandshake(qintptr socket) {
#ifdef Q_OS_LINUX
    tcp_info info{};
    socklen_t size = sizeof info;
    if (socket < 0 || ::getsockopt(int(socket), IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < socklen_t(offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv))
        return 0;
    // Set when the handshake's answer arrived; a later answer without data leaves it.
    const qint64 since = info.tcpi_last_data_recv;
    return since > 8 ? since : 0;
#else
    Q_UNUSED(socket);
    return 0;
#endif
}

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
    forEachStoredSample(text, [&samples](qint64 minutes, int latency) {
        QualitySample s;
        s.at = QDateTime::fromMSecsSinceEpoch(minutes * 60000, Qt::UTC);
        if (latency >= 0)
            s.latencyMs = latency;
        samples.append(s);
    });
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

QCoro::Task<std::optional<int>> ServerQualityService::probe(QString host, QString port) {
    const qint64 portNumber = probePort(port);
    if (portNumber < 1 || portNumber > 65535)
        co_return std::nullopt;

    const QDeadlineTimer deadline(m_probeTimeout);
    // Owned by the application as well (see NextState); closed and dropped when the probe ends.
    const QPointer<QTcpSocket> socket = new QTcpSocket(QCoreApplication::instance());
    const auto drop = qScopeGuard([socket] {
        if (socket) {
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
        }
    });
    // Stamped where the socket reports its steps, not where this coroutine resumes: the event
    // loop may be busy (a screen being built) long after the handshake ended, and that time
    // is not the network's.
    QElapsedTimer connecting;
    std::optional<qint64> connectMs;
    // Connected before the wait below, so it runs first on every change.
    QObject::connect(socket, &QAbstractSocket::stateChanged, socket, [&](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectingState && !connecting.isValid()) {
            connecting.start();
        } else if (state == QAbstractSocket::ConnectedState) {
            const qint64 heard = connecting.isValid() ? connecting.elapsed() : 0;
            connectMs = std::max<qint64>(0, heard - msSinceHandshake(socket->socketDescriptor()));
        }
    });
    socket->connectToHost(host, quint16(portNumber));
    // Waiting on state changes (rather than on connected() alone) ends a refused or
    // unresolvable attempt as soon as the socket gives up.
    while (socket && socket->state() != QAbstractSocket::ConnectedState) {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            co_return std::nullopt;
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (left <= std::chrono::milliseconds::zero())
            co_return std::nullopt;
        NextState next(socket, left);
        const bool changed = co_await next;
        if (!socket || (!changed && socket->state() != QAbstractSocket::ConnectedState))
            co_return std::nullopt;
    }
    if (!socket || !connectMs)
        co_return std::nullopt;
    co_return int(std::min<qint64>(*connectMs, std::numeric_limits<int>::max()));
}

QCoro::Task<std::optional<int>> ServerQualityService::probeAndRecord(QString host, QString port) {
    QPointer<ServerQualityService> self(this);
    const std::optional<int> result = co_await probe(host, port);
    if (self) {
        try {
            co_await self->record(host, port, result);
        } catch (...) {
            // The sample is held in memory and saved by a later attempt; the probe's
            // result stands.
            qCDebug(lcQuality, "saving a probe sample failed");
        }
    }
    co_return result;
}

QCoro::Task<> ServerQualityService::record(QString host, QString port, std::optional<int> latencyMs) {
    PrefStore *prefs = StorageManager::prefs;
    if (!prefs)
        co_return;
    if (!recordable(host, port)) {
        qWarning("quality: not keeping the history of a %lld-character address",
                 qlonglong(host.size() + port.size()));
        co_return;
    }

    QList<QualitySample> samples = historyFor(host, port);
    const QDateTime at = now();
    samples.append(QualitySample{at, latencyMs});

    const qint64 cutoff = at.toMSecsSinceEpoch() - maxAgeSecs * 1000;
    if (!std::exchange(m_pruned, true))
        pruneStale(prefs, cutoff);
    samples.removeIf([cutoff](const QualitySample &s) { return s.at.toMSecsSinceEpoch() <= cutoff; });
    if (samples.size() > maxSamples)
        samples.remove(0, samples.size() - maxSamples);

    // The store takes the new text before its task first suspends, so readers see it at once
    // and two records of one key completing back to back both land.
    const QString key = prefKeyFor(host, port);
    const QString text = formatHistory(samples);
    QCoro::Task<> write = prefs->setString(key, text);
    Q_EMIT historyChanged(keyFor(host, port));
    co_await std::move(write);
}

void ServerQualityService::pruneStale(PrefStore *prefs, qint64 cutoffMs) {
    const QLatin1String prefix(PrefKeys::qualityPrefix);
    int dropped = 0;
    for (const QString &key : prefs->keys()) {
        if (!key.startsWith(prefix))
            continue;
        const std::optional<QString> text = prefs->getString(key);
        qint64 newest = std::numeric_limits<qint64>::min();
        if (text)
            forEachStoredSample(*text,
                                [&newest](qint64 minutes, int) { newest = std::max(newest, minutes); });
        // Kept only while a sample is inside the window; an unreadable history holds none.
        if (text && newest != std::numeric_limits<qint64>::min() && newest * 60000 > cutoffMs)
            continue;
        prefs->remove(key); // written with the next save
        ++dropped;
    }
    if (dropped > 0)
        qInfo("quality: dropped %d histories not updated in 14 days", dropped);
}

QList<QualitySample> ServerQualityService::historyFor(const QString &host, const QString &port) const {
    const auto text = storedText(host, port);
    return text ? parseHistory(*text) : QList<QualitySample>();
}

std::optional<QString> ServerQualityService::storedText(const QString &host, const QString &port) {
    const PrefStore *prefs = StorageManager::prefs;
    if (!prefs)
        return std::nullopt;
    return prefs->getString(prefKeyFor(host, port));
}

std::optional<double> ServerQualityService::stabilityFor(const QString &host, const QString &port) const {
    const auto text = storedText(host, port);
    if (!text)
        return std::nullopt;
    int total = 0;
    int ok = 0;
    forEachStoredSample(*text, [&](qint64, int latency) {
        ++total;
        ok += latency >= 0;
    });
    if (total == 0)
        return std::nullopt;
    return double(ok) / double(total);
}

std::optional<int> ServerQualityService::typicalLatency(const QString &host, const QString &port) const {
    const auto text = storedText(host, port);
    if (!text)
        return std::nullopt;
    QVarLengthArray<int, maxSamples> latencies;
    forEachStoredSample(*text, [&latencies](qint64, int latency) {
        if (latency >= 0)
            latencies.append(latency);
    });
    if (latencies.isEmpty())
        return std::nullopt;
    std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
    return latencies[latencies.size() / 2];
}

int ScoredServer::stabilityPercent() const {
    return stability ? int(std::lround(*stability * 100.0)) : 0;
}

ScoredServer ServerQualityService::scoreOne(const Proxy &server, std::optional<int> live) const {
    const std::optional<int> latency = live ? live : typicalLatency(server.address, server.port);
    const std::optional<double> stability = stabilityFor(server.address, server.port);

    if (!live && !latency && stability && *stability == 0.0)
        return ScoredServer{server, 0.0, std::nullopt, 0.0};

    const double latencyPart = latency ? std::clamp(1.0 - double(*latency) / 1500.0, 0.0, 1.0) : 0.5;
    const double community = std::clamp(double(server.percent) / 100.0, 0.0, 1.0);
    // Never probed here: the community rating stands in for stability.
    const double stabilityPart = stability ? *stability : community;
    return ScoredServer{server, 0.5 * latencyPart + 0.25 * community + 0.25 * stabilityPart, latency,
                        stability};
}

QList<ScoredServer> ServerQualityService::rank(const QList<Proxy> &servers,
                                               const QHash<QString, std::optional<int>> &live) const {
    QList<ScoredServer> scored;
    scored.reserve(servers.size());
    for (const Proxy &p : servers)
        scored.append(scoreOne(p, live.value(keyFor(p.address, p.port), std::nullopt)));
    std::stable_sort(scored.begin(), scored.end(),
                     [](const ScoredServer &a, const ScoredServer &b) { return a.score > b.score; });
    return scored;
}

QVariantList ServerQualityService::historyList(const QString &host, const QString &port) const {
    QVariantList out;
    for (const QualitySample &s : historyFor(host, port))
        out.append(QVariant::fromValue(s));
    return out;
}

QVariant ServerQualityService::stabilityValue(const QString &host, const QString &port) const {
    const auto s = stabilityFor(host, port);
    return s ? QVariant(*s) : QVariant();
}

QVariant ServerQualityService::typicalLatencyValue(const QString &host, const QString &port) const {
    const auto l = typicalLatency(host, port);
    return l ? QVariant(*l) : QVariant();
}

void ServerQualityService::startProbe(const QString &host, const QString &port) {
    runProbe(host, port);
}

QCoro::Task<> ServerQualityService::runProbe(QString host, QString port) {
    QPointer<ServerQualityService> self(this);
    const std::optional<int> latency = co_await probeAndRecord(host, port);
    if (self)
        Q_EMIT self->probeFinished(keyFor(host, port), latency ? QVariant(*latency) : QVariant());
}
