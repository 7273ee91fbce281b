#pragma once

#include "catalogue/proxy.h"
#include "platform/pref_keys.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <optional>

class PrefStore;

// One stored probe of a host and port.
struct QualitySample {
    Q_GADGET
    Q_PROPERTY(QDateTime at MEMBER at CONSTANT)
    Q_PROPERTY(QVariant latencyMs READ latencyValue CONSTANT)
    Q_PROPERTY(bool ok READ ok CONSTANT)
public:
    QDateTime at;                 // minute precision once stored
    std::optional<int> latencyMs; // none: the probe failed

    bool ok() const { return latencyMs.has_value(); }
    QVariant latencyValue() const { return latencyMs ? QVariant(*latencyMs) : QVariant(); }

    bool operator==(const QualitySample &) const = default;
};

// One ranked proxy.
struct ScoredServer {
    Q_GADGET
    Q_PROPERTY(Proxy server MEMBER server CONSTANT)
    Q_PROPERTY(double score MEMBER score CONSTANT)
    Q_PROPERTY(QVariant latencyMs READ latencyValue CONSTANT)
    Q_PROPERTY(QVariant stability READ stabilityValue CONSTANT)
    Q_PROPERTY(int stabilityPercent READ stabilityPercent CONSTANT)
    Q_PROPERTY(QString address READ address CONSTANT)
    Q_PROPERTY(QString link READ link CONSTANT)
public:
    Proxy server;
    double score = 0;                // 0..1, higher is better
    std::optional<int> latencyMs;    // this run's latency, else the typical one from the history
    std::optional<double> stability; // none: no history

    // stability × 100 rounded half away from zero; 0 without a history.
    int stabilityPercent() const;
    QVariant latencyValue() const { return latencyMs ? QVariant(*latencyMs) : QVariant(); }
    QString address() const { return server.address; }
    QString link() const { return server.tgLink(); } // the tg://proxy link
    QVariant stabilityValue() const { return stability ? QVariant(*stability) : QVariant(); }
};

// Measures from this device whether a host and port accept a TCP connection, keeps a short
// history of those measurements in the preference store and derives stability, typical
// latency and a ranking score from it. Holds no state besides the store: every figure is
// recomputed from the stored history when asked for.
class ServerQualityService : public QObject {
    Q_OBJECT
public:
    static constexpr int maxSamples = 24;
    static constexpr qint64 maxAgeSecs = 14 * 24 * 3600;
    // An unanswered connection attempt is given up after this long. The operating system
    // would wait over two minutes, which would hold a whole best-server wave behind one
    // dead host.
    static constexpr std::chrono::milliseconds defaultProbeTimeout{10000};

    explicit ServerQualityService(QObject *parent = nullptr);

    // The registered instance.
    static ServerQualityService *to();
    // The registered instance, registering a new one first when there is none.
    static ServerQualityService *instance();

    // Longest host (a DNS name's limit) and port text whose history is kept: every history
    // is a key of the preference file, and the catalogue decides what these texts hold.
    static constexpr int maxHostLength = 253;
    static constexpr int maxPortLength = 5;
    static bool recordable(const QString &host, const QString &port) {
        return !host.isEmpty() && host.size() <= maxHostLength && port.size() <= maxPortLength;
    }

    static QString keyFor(const QString &host, const QString &port) { return host + QLatin1Char(':') + port; }
    static QString prefKeyFor(const QString &host, const QString &port) {
        return QLatin1String(PrefKeys::qualityPrefix) + keyFor(host, port);
    }
    // The port a probe connects to: the text as a decimal number, 443 when it is not one.
    // The result may lie outside 1..65535; such a probe fails.
    static qint64 probePort(const QString &port);
    // Parses a stored history text; unreadable pieces are skipped.
    static QList<QualitySample> parseHistory(const QString &text);
    static QString formatHistory(const QList<QualitySample> &samples);

    // Coroutines take their texts by value: a caller's record may be gone before they end.
    // Milliseconds of the TCP handshake (from the socket starting to connect to the handshake's
    // end, as the socket or the kernel stamps them), or none on any failure. Name resolution
    // and a busy event loop are not counted.
    QCoro::Task<std::optional<int>> probe(QString host, QString port);
    QCoro::Task<std::optional<int>> probeAndRecord(QString host, QString port);
    // Appends one sample (none = failure) and rewrites the stored history, trimmed to the
    // newest 24 samples of the last 14 days. The in-memory store is updated before the
    // first suspension; the task completes once the value is on disk. Nothing is recorded
    // for a host or port that is not `recordable`. The first record of a run also drops the
    // histories of servers not probed within the last 14 days.
    QCoro::Task<> record(QString host, QString port, std::optional<int> latencyMs);

    QList<QualitySample> historyFor(const QString &host, const QString &port) const;
    std::optional<double> stabilityFor(const QString &host, const QString &port) const;
    std::optional<int> typicalLatency(const QString &host, const QString &port) const;

    // The score of one proxy from its history, its rating and `live`, the latency of this run.
    ScoredServer scoreOne(const Proxy &server, std::optional<int> live) const;
    // Every proxy scored, best first. `live` maps keyFor(address, port) to this run's latency;
    // a proxy without an entry counts as one whose probe failed.
    QList<ScoredServer> rank(const QList<Proxy> &servers,
                             const QHash<QString, std::optional<int>> &live) const;

    // For QML: the same figures as variants (undefined for none), and a probe that reports
    // through probeFinished.
    Q_INVOKABLE QVariantList historyList(const QString &host, const QString &port) const;
    Q_INVOKABLE QVariant stabilityValue(const QString &host, const QString &port) const;
    Q_INVOKABLE QVariant typicalLatencyValue(const QString &host, const QString &port) const;
    Q_INVOKABLE void startProbe(const QString &host, const QString &port);

    // Test seams: the time samples are stamped with, and the bound of a probe.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }

Q_SIGNALS:
    // A sample was stored for keyFor(host, port).
    void historyChanged(const QString &key);
    // A probe started by startProbe ended; `latencyMs` is undefined when it failed.
    void probeFinished(const QString &key, const QVariant &latencyMs);

private:
    void pruneStale(PrefStore *prefs, qint64 cutoffMs);
    static std::optional<QString> storedText(const QString &host, const QString &port);
    QCoro::Task<> runProbe(QString host, QString port);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    std::function<QDateTime()> m_clock;
    std::chrono::milliseconds m_probeTimeout = defaultProbeTimeout;
    bool m_pruned = false;
};

Q_DECLARE_METATYPE(QualitySample)
Q_DECLARE_METATYPE(ScoredServer)
