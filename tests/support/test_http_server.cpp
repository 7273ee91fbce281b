/*
 * Serves HTTP/1.1 over raw loopback sockets, driven by socket signals, so it needs a running event
 * loop. Bytes gather in the socket's m_buffers entry until takeFrom() can cut a complete request
 * off the front; that request is recorded and handed to the handler, and send() plays out the
 * reply according to its kind. Entries in m_buffers are added on accept and removed on disconnect,
 * which is why their number serves as the count of open connections.
 */
#include "test_http_server.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QList<QByteArray> RecordedRequest::headerNames() const {
    QList<QByteArray> out;
    for (const auto &h : headers)
        out << h.first;
    return out;
}

QList<QPair<QString, QString>> RecordedRequest::form() const {
    auto decode = [](QByteArray part) {
        // Done before percent-decoding, so that an encoded plus survives: "a+b%2Bc" becomes "a
        // b+c".
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    QList<QPair<QString, QString>> out;
    if (body.isEmpty())
        return out;
    for (const QByteArray &pair : body.split('&')) {
        // Only the first "=" separates name and value: "a=b=c" gives "a" and "b=c".
        const qsizetype eq = pair.indexOf('=');
        out.append({decode(pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1))});
    }
    return out;
}

QList<QPair<QString, QString>> RecordedRequest::callerForm() const {
    QList<QPair<QString, QString>> out;
    for (const auto &pair : form()) {
        if (pair.first != QLatin1String("var") && pair.first != QLatin1String("platform") &&
            pair.first != QLatin1String("rnd"))
            out << pair;
    }
    return out;
}

// The first match wins. A missing field and one with an empty value both give an empty string.
QString RecordedRequest::field(const QString &name) const {
    for (const auto &[n, v] : form())
        if (n == name)
            return v;
    return {};
}

namespace {

// Tries OMBREL_SOURCE_DIR if set, then the tls folder next to this source file, then the same path
// one directory up, which helps when __FILE__ is relative and the program runs in a build folder.
// If no candidate opens, qFatal ends the process.
QByteArray tlsFixture(const QString &name) {
    QStringList dirs;
    if (qEnvironmentVariableIsSet("OMBREL_SOURCE_DIR"))
        dirs << qEnvironmentVariable("OMBREL_SOURCE_DIR") + QStringLiteral("/tests/support/tls");
    const QString here = QFileInfo(QStringLiteral(__FILE__)).path() + QStringLiteral("/tls");
    dirs << here << QStringLiteral("../") + here;
    for (const QString &dir : dirs) {
        QFile file(dir + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    qFatal("TLS fixture %s not found (set OMBREL_SOURCE_DIR)", qPrintable(name));
}

} // namespace

TestHttpServer::TestHttpServer(Transport transport, QObject *parent)
    : QObject(parent), m_tls(transport == Transport::Tls) {
    if (m_tls) {
        auto *server = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(tlsFixture(QStringLiteral("loopback.crt"))));
        config.setPrivateKey(QSslKey(tlsFixture(QStringLiteral("loopback.key")), QSsl::Ec));
        // Clients are not asked for a certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        // Sockets are handed over once their handshake is done.
        connect(server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::onNewConnection);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    // Port 0 lets the system choose a free port, which port() then reports.
    m_server->listen(QHostAddress::LocalHost, 0);
}

void TestHttpServer::trustLoopbackCertificate() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Starts from the current default, so the settings and authorities already there are kept.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(QSslCertificate(tlsFixture(QStringLiteral("loopback.crt"))));
    QSslConfiguration::setDefaultConfiguration(config);
}

TestHttpServer::~TestHttpServer() {
    m_server->close();
    // keys() returns a copy, which the loop needs: abort() can emit disconnected, and its handler
    // removes the entry from m_buffers.
    for (QTcpSocket *s : m_buffers.keys())
        s->abort();
}

QString TestHttpServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

quint16 TestHttpServer::refusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Must be read before close(), after which serverPort() returns 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestHttpServer::onNewConnection() {
    // Takes all waiting connections. A TLS server has two signals connected here, and a call that
    // finds the queue empty does nothing.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        ++connectionsAccepted;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) // arrived with the TLS handshake
            onReadyRead(socket);
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket) {
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const std::optional<RecordedRequest> request = RecordedRequest::takeFrom(buffer);
    if (!request)
        return; // the rest is still coming
    requests.append(*request);
    // Sending may close the socket and remove its m_buffers entry, so the buffer reference must
    // not be used after this call.
    answer(socket, *request);
}

std::optional<RecordedRequest> RecordedRequest::takeFrom(QByteArray &buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return on each line; trimmed() takes it off
    // below.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // A missing or unreadable length counts as 0, so the request ends at the blank line. With the
    // head ending at 100 and a length of 20, 124 bytes are needed; until they arrive the buffer
    // stays untouched and the head is parsed again on the next call.
    const qint64 length = request.header("Content-Length").toLongLong();
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return request;
}

void TestHttpServer::answer(QTcpSocket *socket, const RecordedRequest &request) {
    send(socket, m_handler ? m_handler(request) : CannedReply::json(R"({"success":true})"));
}

void TestHttpServer::send(QTcpSocket *socket, const CannedReply &reply) {
    switch (reply.kind) {
    case CannedReply::Kind::NeverAnswer:
        return;
    case CannedReply::Kind::Drop:
        socket->disconnectFromHost();
        return;
    case CannedReply::Kind::Raw:
        socket->write(reply.body);
        // Closing waits until the queued bytes are written, so the response still goes out whole.
        socket->disconnectFromHost();
        return;
    case CannedReply::Kind::Drip: {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType +
                      "\r\nConnection: close\r\n\r\n");
        // Owned by the socket, so the dripping ends when the socket is deleted.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket] {
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(" ");
                ++endlessBytesSent;
            }
        });
        timer->start(100);
        return;
    }
    case CannedReply::Kind::Endless: {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType +
                      "\r\nConnection: close\r\n\r\n");
        const QByteArray chunk(64 * 1024, ' ');
        // At most about four chunks (256 KiB) are queued; bytesWritten then calls this again as
        // the client reads. endlessBytesSent is shared by all connections, so the 1 GiB limit
        // holds for the whole server.
        auto feed = [this, socket, chunk] {
            // Keep a little queued so the writer follows the reader's pace.
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * chunk.size() && endlessBytesSent < qint64(1) << 30) {
                socket->write(chunk);
                endlessBytesSent += chunk.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, feed);
        feed();
        return;
    }
    case CannedReply::Kind::Answer:
        break;
    }
    if (reply.delayMs > 0) {
        // The timer needs its own copy, as the reference may be gone by then, and a delay of 0
        // makes the second send() write at once. With the socket as context, nothing is sent if it
        // is deleted first.
        CannedReply now = reply;
        now.delayMs = 0;
        QTimer::singleShot(reply.delayMs, socket, [this, socket, now] { send(socket, now); });
        return;
    }
    const qint64 length = reply.declaredLength.value_or(reply.body.size());
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.extraHeaders)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + reply.body);
    // With a declared length of 100 and a body of 40 bytes, the client is left waiting for the
    // other 60.
    if (!reply.declaredLength)
        socket->disconnectFromHost();
}
