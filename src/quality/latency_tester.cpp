#include "quality/latency_tester.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

const LatencyResult LatencyResult::failed{};

QString LatencyResult::gradeKey() const {
    if (!ok)
        return QStringLiteral("health.unreachable");
    const int ms = latencyMs.value_or(0);
    return ms <= 120   ? QStringLiteral("health.excellent")
           : ms <= 300 ? QStringLiteral("health.good")
           : ms <= 700 ? QStringLiteral("health.fair")
                       : QStringLiteral("health.slow");
}

namespace {

// Status line and headers longer than this are not an answer worth timing.
constexpr qint64 kMaxHeadBytes = 64 * 1024;

// One HEAD exchange on a connection of its own. A raw socket rather than Qt's network access
// manager: the manager adds headers the probe has no business sending (Accept-Language tells
// the user's interface language) and keeps reading on its own thread after an abort. The
// request carries Host alone; at most one small buffer of the answer is ever held.
class LatencyProbe : public QObject {
    Q_OBJECT
public:
    LatencyProbe(QUrl url, LatencyTester::Bounds bounds) : m_url(std::move(url)), m_bounds(bounds) {
        m_clock.start();
        m_openBound.setSingleShot(true);
        m_responseBound.setSingleShot(true);
        connect(&m_openBound, &QTimer::timeout, this, [this] { finish(false); });
        connect(&m_responseBound, &QTimer::timeout, this, [this] { finish(false); });
    }
    ~LatencyProbe() override { closeSocket(); }

    void start() {
        const bool tls = m_url.scheme() == QLatin1String("https");
        const quint16 port = quint16(m_url.port(tls ? 443 : 80));
        m_openBound.start(m_bounds.open);
        QTcpSocket *socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
        m_socket = socket;
        socket->setReadBufferSize(kMaxHeadBytes);
        connect(socket, &QTcpSocket::readyRead, this, &LatencyProbe::onReadyRead);
        // An answer followed at once by the close still counts: what arrived is read first.
        connect(socket, &QTcpSocket::disconnected, this, &LatencyProbe::onClosed);
        connect(socket, &QTcpSocket::errorOccurred, this, &LatencyProbe::onClosed);
        if (auto *secure = qobject_cast<QSslSocket *>(socket)) {
            connect(secure, &QSslSocket::encrypted, this, &LatencyProbe::sendRequest);
            secure->connectToHostEncrypted(m_url.host(), port);
        } else {
            connect(socket, &QTcpSocket::connected, this, &LatencyProbe::sendRequest);
            socket->connectToHost(m_url.host(), port);
        }
    }

    bool isDone() const { return m_done; }
    std::optional<qint64> elapsed() const { return m_elapsed; }

Q_SIGNALS:
    void done();

private:
    void sendRequest() {
        if (m_done || !m_socket)
            return;
        QByteArray target =
            m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty())
            target = "/";
        QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        const int defaultPort = m_url.scheme() == QLatin1String("https") ? 443 : 80;
        if (m_url.port(defaultPort) != defaultPort)
            host += ':' + QByteArray::number(m_url.port());
        m_socket->write("HEAD " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        m_openBound.stop();
        m_responseBound.start(m_bounds.response);
    }

    void onReadyRead() {
        while (!m_done && m_socket && m_socket->bytesAvailable() > 0) {
            m_head += m_socket->read(kMaxHeadBytes);
            // Interim 1xx answers come before the real one.
            while (!m_done) {
                qsizetype end = m_head.indexOf("\r\n\r\n");
                const qsizetype bare = m_head.indexOf("\n\n");
                qsizetype skip = 4;
                if (bare >= 0 && (end < 0 || bare < end)) {
                    end = bare;
                    skip = 2;
                }
                if (end < 0) {
                    if (m_head.size() > kMaxHeadBytes)
                        finish(false);
                    break;
                }
                const QList<QByteArray> statusLine = m_head.left(m_head.indexOf('\n')).trimmed().split(' ');
                bool numeric = false;
                const int status = statusLine.value(1).toInt(&numeric);
                if (!statusLine.value(0).startsWith("HTTP/1.") || !numeric || status < 100 || status > 999) {
                    finish(false);
                    break;
                }
                m_head.remove(0, end + skip);
                if (status >= 200) {
                    m_elapsed = m_clock.elapsed();
                    finish(true);
                }
            }
        }
    }

    void onClosed() {
        onReadyRead();
        finish(false);
    }

    void finish(bool answered) {
        if (m_done)
            return;
        m_done = true;
        if (!answered)
            m_elapsed.reset();
        m_openBound.stop();
        m_responseBound.stop();
        closeSocket();
        Q_EMIT done();
    }

    void closeSocket() {
        if (!m_socket)
            return;
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort(); // forcibly: nothing more is read, the body (if any) is never fetched
        socket->deleteLater();
    }

    QUrl m_url;
    LatencyTester::Bounds m_bounds;
    QElapsedTimer m_clock;
    QTimer m_openBound;
    QTimer m_responseBound;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_head;
    std::optional<qint64> m_elapsed;
    bool m_done = false;
};

} // namespace

LatencyTester::LatencyTester() : m_bounds(Bounds{}) {}

LatencyTester &LatencyTester::instance() {
    static LatencyTester tester;
    return tester;
}

QCoro::Task<LatencyResult> LatencyTester::probeUrl(QString url) const {
    const QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return LatencyResult::failed;

    // Deferred deletion: the probe may be finishing from inside one of its socket's signals.
    std::unique_ptr<LatencyProbe, void (*)(LatencyProbe *)> probe(new LatencyProbe(target, m_bounds),
                                                                  [](LatencyProbe *p) { p->deleteLater(); });
    probe->start();
    if (!probe->isDone())
        co_await qCoro(probe.get(), &LatencyProbe::done);

    const std::optional<qint64> elapsed = probe->elapsed();
    co_return elapsed ? LatencyResult::answered(int(*elapsed)) : LatencyResult::failed;
}

#include "latency_tester.moc"
