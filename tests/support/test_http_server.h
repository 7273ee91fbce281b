#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <optional>

class QTcpSocket;

// One request as it arrived on the wire.
struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;

    // The value of the first header named `name` (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    // Header names in arrival order.
    QList<QByteArray> headerNames() const;
    // The form body decoded: "+" as space, %XX as bytes, read as UTF-8.
    QList<QPair<QString, QString>> form() const;
    // The form without the three fields the client adds to every request (var, platform, rnd).
    QList<QPair<QString, QString>> callerForm() const;
    QString field(const QString &name) const;

    // Takes one complete request (head and Content-Length body) off the front of `buffer`;
    // nothing while it is still arriving.
    static std::optional<RecordedRequest> takeFrom(QByteArray &buffer);
};

// What the server does with one request.
struct CannedReply {
    enum class Kind {
        Answer,      // status line, headers and body, then close
        NeverAnswer, // read the request, then stay silent with the connection open
        Endless,     // status 200 without a length, then body bytes until the client leaves
        Drip,        // status 200 without a length, then one body byte every 100 ms until the client leaves
        Drop,        // read the request, then close the connection without a word
        Raw,         // write `body` as the whole response, bytes as given, then close
    };
    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    // Announce this Content-Length instead of the body's; the connection then stays open
    // after the body (the rest never comes).
    std::optional<qint64> declaredLength;
    // Further response headers, sent after Content-Type.
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    // An Answer waits this long before it is sent.
    int delayMs = 0;

    static CannedReply json(const QByteArray &body, int status = 200) {
        return {Kind::Answer, status, "application/json", body, {}};
    }
    static CannedReply text(const QByteArray &contentType, const QByteArray &body, int status = 200) {
        return {Kind::Answer, status, contentType, body, {}};
    }
    static CannedReply never() { return {Kind::NeverAnswer, 0, {}, {}, {}}; }
    static CannedReply endless() { return {Kind::Endless, 200, "application/json", {}, {}}; }
    static CannedReply drip() { return {Kind::Drip, 200, "application/json", {}, {}}; }
    static CannedReply drop() { return {Kind::Drop, 0, {}, {}, {}}; }
    static CannedReply raw(const QByteArray &response) { return {Kind::Raw, 0, {}, response, {}}; }
    static CannedReply redirect(int status, const QByteArray &location) {
        return {Kind::Answer, status, "text/plain", "moved", {}, {{"Location", location}}};
    }
};

// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port, answering each request
// through a handler and recording what arrived byte for byte. Raw sockets rather than
// QHttpServer, so that header order and slow or endless bodies are under the test's control.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<CannedReply(const RecordedRequest &)>;

    enum class Transport { Plain, Tls };
    // Tls: served with the self-signed loopback certificate in tests/support/tls, which
    // trustLoopbackCertificate() makes the client accept.
    explicit TestHttpServer(QObject *parent = nullptr) : TestHttpServer(Transport::Plain, parent) {}
    explicit TestHttpServer(Transport transport, QObject *parent = nullptr);
    ~TestHttpServer() override;

    quint16 port() const { return m_server->serverPort(); }
    // "http://127.0.0.1:<port>/", or https for a Tls server.
    QString baseUrl() const;
    // Adds the loopback certificate to the default TLS configuration (once per process).
    static void trustLoopbackCertificate();
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    QList<RecordedRequest> requests;
    // Bytes written by Endless and Drip replies before the client went away.
    qint64 endlessBytesSent = 0;
    // Connections accepted and not yet closed by either side.
    int openConnections() const { return int(m_buffers.size()); }
    int connectionsAccepted = 0;

    // A loopback port that refuses connections (a listener opened and closed again).
    static quint16 refusedPort();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);
    void send(QTcpSocket *socket, const CannedReply &reply);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    Handler m_handler;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
