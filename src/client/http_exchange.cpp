/*
 * Sends one HTTP/1.1 request over its own TCP or TLS socket and parses the answer incrementally as
 * bytes arrive. Socket signals feed a state machine whose buffer and state persist between reads,
 * so an answer may be split at any byte. Each state consumes its part of the buffer and either
 * moves on or waits for more. Success, failure and timeout all end in one of two finishing
 * routines, which set the finished flag before closing the socket, so late signals are ignored. A
 * waiting coroutine is then resumed through the event loop, or directly when the object is
 * destroyed or everything is cancelled.
 */
#include "client/http_exchange.h"

#include <QCoreApplication>
#include <QSslSocket>
#include <QTcpSocket>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A status line and headers longer than this are not an answer we want.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// Applies to a chunk size line whose newline has not arrived yet, so a peer cannot grow the buffer
// by never ending the line.
constexpr qsizetype kMaxChunkLineBytes = 1024;

bool isHttps(const QUrl &url) {
    return url.scheme() == u"https"_s;
}

} // namespace

HttpExchange::HttpExchange(QByteArray method, QUrl url, Headers headers, QByteArray body,
                           QDeadlineTimer deadline, qint64 maxBodyBytes, QObject *parent)
    : QObject(parent), m_method(std::move(method)), m_url(std::move(url)), m_headers(std::move(headers)),
      m_requestBody(std::move(body)), m_deadline(deadline), m_maxBody(maxBodyBytes) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { fail(u"No complete response within %1 ms"_s.arg(m_boundMs)); });
}

// A waiter can still be set on a finished exchange whose queued resume has not run; its result is
// then kept. Only an unfinished exchange gets the "Cancelled" error. The waiter is resumed here,
// while the members still exist, so it can read the result.
HttpExchange::~HttpExchange() {
    closeSocket();
    if (!m_waiter)
        return;
    if (!m_finished) {
        m_result = Result{};
        m_result.error = u"Cancelled"_s;
        m_finished = true;
    }
    resumeWaiter();
}

// Finds only exchanges that are direct children of the application object. Those without a waiter
// are left alone.
void HttpExchange::cancelAllOpen() {
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    // Guarded: a resumed coroutine may end other exchanges as it unwinds.
    QList<QPointer<HttpExchange>> open;
    for (HttpExchange *e : app->findChildren<HttpExchange *>(Qt::FindDirectChildrenOnly))
        open << e;
    for (const QPointer<HttpExchange> &e : std::as_const(open)) {
        if (!e || !e->m_waiter)
            continue;
        e->fail(u"Cancelled"_s);
        // fail() has also queued a resume, but this direct call takes the handle first, so the
        // queued one finds nothing to do. The pointer is tested again because a receiver of
        // finished() may have deleted the exchange.
        if (e)
            e->resumeWaiter();
    }
}

// Queued so the coroutine does not run inside the socket or timer callback that ended the
// exchange. If the object dies before the queued call runs, Qt drops the call and the destructor
// resumes the waiter instead.
void HttpExchange::scheduleResume() {
    if (m_waiter)
        QMetaObject::invokeMethod(this, &HttpExchange::resumeWaiter, Qt::QueuedConnection);
}

void HttpExchange::resumeWaiter() {
    // The handle is cleared before resuming, so it is resumed at most once. Touch no member after
    // resume(): the coroutine may destroy this exchange.
    if (const std::coroutine_handle<> h = std::exchange(m_waiter, {}))
        h.resume();
}

QByteArray HttpExchange::requestHead(const QByteArray &method, const QUrl &url, const Headers &headers,
                                     const QByteArray &body) {
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // A colon in the host means an IPv6 literal, which needs brackets to keep it apart from a
    // port.
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = isHttps(url) ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());

    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    // A POST announces its length even when the body is empty, so the server knows that nothing
    // follows.
    if (method == "POST" || !body.isEmpty())
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";
    return head;
}

void HttpExchange::start() {
    if (m_state != State::Idle)
        return;
    m_state = State::Head;
    // Kept for the timeout message, since the remaining time will have run down by then.
    m_boundMs = m_deadline.remainingTime();
    if (m_deadline.hasExpired()) {
        fail(u"No complete response in time"_s);
        return;
    }
    m_timer.start(std::chrono::milliseconds(m_deadline.remainingTime()));

    QTcpSocket *socket = nullptr;
    if (isHttps(m_url)) {
        auto *tls = new QSslSocket(this);
        // For TLS the request waits for encrypted, not connected, so nothing is written before the
        // handshake has finished.
        connect(tls, &QSslSocket::encrypted, this, &HttpExchange::onConnected);
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &HttpExchange::onConnected);
    }
    m_socket = socket;
    // Unread bytes stay in the kernel, which slows the sender down, instead of piling up here.
    socket->setReadBufferSize(socketBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &HttpExchange::onClosed);
    // A close by the peer is not a failure in itself: it is the normal end of a body sent without
    // a length, so onClosed() decides. The disconnected signal may follow and call onClosed()
    // again, which then returns early.
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            onClosed();
        else if (m_socket)
            fail(m_socket->errorString());
    });

    const quint16 port = quint16(m_url.port(isHttps(m_url) ? 443 : 80));
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        tls->connectToHostEncrypted(m_url.host(), port);
    else
        socket->connectToHost(m_url.host(), port);
}

// Unlike fail(), this records no error and emits nothing. With the handle dropped, the destructor
// will not resume the coroutine either.
void HttpExchange::cancel() {
    m_waiter = {}; // the awaiting coroutine is the one ending the exchange
    m_finished = true;
    m_timer.stop();
    closeSocket();
}

void HttpExchange::onConnected() {
    if (m_finished || !m_socket)
        return;
    m_socket->write(requestHead(m_method, m_url, m_headers, m_requestBody) + m_requestBody);
}

void HttpExchange::onReadyRead() {
    // Every condition is tested again on each pass because consume() can finish the exchange and
    // clear m_socket.
    while (!m_finished && m_socket && m_socket->bytesAvailable() > 0)
        consume(m_socket->read(socketBufferBytes));
}

void HttpExchange::onClosed() {
    if (m_finished)
        return;
    // The last bytes may still sit in the socket when it closes; they are parsed before deciding
    // whether the answer was cut short.
    if (m_socket)
        consume(m_socket->readAll());
    if (m_finished)
        return;
    if (m_state == State::UntilClose)
        complete();
    else
        fail(u"Connection closed before a complete response"_s);
}

// Each pass handles one state. Returning means more bytes are needed or the exchange has ended;
// break goes on with what is left in the buffer, so one read can carry the head and several
// chunks.
void HttpExchange::consume(const QByteArray &data) {
    m_buffer += data;
    while (!m_finished) {
        switch (m_state) {
        case State::Idle:
        case State::Done:
            return;
        case State::Head: {
            qsizetype end = m_buffer.indexOf("\r\n\r\n");
            qsizetype skip = 4;
            const qsizetype bare = m_buffer.indexOf("\n\n");
            // Heads ending in bare newlines are accepted too. The earlier terminator wins, so a
            // CRLF pair inside the body is not taken for the end of the head.
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                skip = 2;
            }
            if (end < 0) {
                if (m_buffer.size() > kMaxHeadBytes)
                    fail(u"Response head too large"_s);
                return;
            }
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + skip);
            if (!parseHead(head))
                return;
            break;
        }
        case State::Identity: {
            // With a length of 10 and 6 bytes buffered, 6 are taken and 4 remain. If 7 more
            // arrive, 4 complete the body and the other 3 are never added to it.
            const qint64 take = qMin<qint64>(m_remaining, m_buffer.size());
            if (!appendBody(m_buffer.left(take)))
                return;
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining == 0)
                complete();
            return;
        }
        case State::UntilClose:
            if (appendBody(m_buffer))
                m_buffer.clear();
            return;
        case State::ChunkSize: {
            const qsizetype nl = m_buffer.indexOf('\n');
            if (nl < 0) {
                if (m_buffer.size() > kMaxChunkLineBytes)
                    fail(u"Malformed chunked body"_s);
                return;
            }
            // Chunk extensions after a semicolon are dropped: "1a;x=y" gives "1a", which is 26
            // bytes.
            const QByteArray line = m_buffer.left(nl).split(';').value(0).trimmed();
            m_buffer.remove(0, nl + 1);
            bool ok = false;
            const qint64 size = line.toLongLong(&ok, 16);
            // At most 15 hex digits keeps the size below 2^60, so the addition in the next check
            // cannot overflow.
            if (!ok || size < 0 || line.size() > 15) {
                fail(u"Malformed chunked body"_s);
                return;
            }
            // Refuses an oversized chunk on its announced size, before its data is read.
            if (m_result.body.size() + size > m_maxBody) {
                fail(u"Response body exceeds %1 bytes"_s.arg(m_maxBody));
                return;
            }
            m_remaining = size;
            m_state = size == 0 ? State::Trailers : State::ChunkData;
            break;
        }
        case State::ChunkData: {
            const qint64 take = qMin<qint64>(m_remaining, m_buffer.size());
            if (!appendBody(m_buffer.left(take)))
                return;
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return;
            m_state = State::ChunkEnd;
            break;
        }
        case State::ChunkEnd:
            if (m_buffer.startsWith("\r\n")) {
                m_buffer.remove(0, 2);
            } else if (m_buffer.startsWith('\n')) {
                m_buffer.remove(0, 1);
            } else if (m_buffer.size() < 2) {
                return;
            } else {
                fail(u"Malformed chunked body"_s);
                return;
            }
            m_state = State::ChunkSize;
            break;
        case State::Trailers: {
            const qsizetype nl = m_buffer.indexOf('\n');
            if (nl < 0) {
                if (m_buffer.size() > kMaxHeadBytes)
                    fail(u"Malformed chunked body"_s);
                return;
            }
            // Trailer fields are discarded. The first blank line ends the answer; without trailers
            // it directly follows the zero-size chunk line.
            const bool last = m_buffer.left(nl).trimmed().isEmpty();
            m_buffer.remove(0, nl + 1);
            if (last)
                complete();
            break;
        }
        }
    }
}

// Returns true when consume() should go on parsing and false when the exchange has already
// completed or failed. After an interim 1xx answer the state stays Head, so the next head is
// parsed in the same way.
bool HttpExchange::parseHead(const QByteArray &head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int status = statusLine.value(1).toInt(&ok);
    if (!statusLine.value(0).startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
        fail(u"Malformed response"_s);
        return false;
    }
    if (status >= 100 && status < 200)
        return true; // an interim answer; the real one follows

    qint64 length = -1;
    bool chunked = false;
    QByteArray contentType, location;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool valid = false;
            length = value.toLongLong(&valid);
            if (!valid || length < 0) {
                fail(u"Malformed response"_s);
                return false;
            }
        } else if (name == "transfer-encoding") {
            chunked = value.toLower().contains("chunked");
        } else if (name == "content-type" && contentType.isEmpty()) {
            contentType = value;
        } else if (name == "location" && location.isEmpty()) {
            location = value;
        }
    }
    m_result.status = status;
    m_result.contentType = contentType;
    m_result.location = location;

    // These answers have no body even if they announce a length; waiting for one would last until
    // the peer closed or the deadline passed.
    if (m_method == "HEAD" || status == 204 || status == 304) {
        complete();
        return false;
    }
    // Chunked framing takes precedence over a Content-Length. With neither, the body runs until
    // the peer closes.
    if (chunked) {
        m_state = State::ChunkSize;
    } else if (length >= 0) {
        if (length > m_maxBody) {
            fail(u"Response body exceeds %1 bytes"_s.arg(m_maxBody));
            return false;
        }
        m_remaining = length;
        m_state = State::Identity;
        if (length == 0) {
            complete();
            return false;
        }
    } else {
        m_state = State::UntilClose;
    }
    return true;
}

bool HttpExchange::appendBody(const QByteArray &data) {
    // A body of exactly m_maxBody bytes is still accepted. For a body that runs until close, this
    // is the only size check.
    if (m_result.body.size() + data.size() > m_maxBody) {
        fail(u"Response body exceeds %1 bytes"_s.arg(m_maxBody));
        return false;
    }
    m_result.body += data;
    return true;
}

void HttpExchange::complete() {
    if (m_finished)
        return;
    m_state = State::Done;
    m_finished = true;
    m_timer.stop();
    closeSocket();
    scheduleResume(); // first: a receiver of finished() may delete the exchange
    Q_EMIT finished();
}

void HttpExchange::fail(const QString &reason) {
    if (m_finished)
        return;
    // Drops any status and partial body already parsed. The error text must not be empty, because
    // an empty one means success.
    m_result = Result{};
    m_result.error = reason.isEmpty() ? u"Network failure"_s : reason;
    m_state = State::Done;
    m_finished = true;
    m_timer.stop();
    closeSocket();
    scheduleResume(); // first: a receiver of finished() may delete the exchange
    Q_EMIT finished();
}

void HttpExchange::closeSocket() {
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    // Disconnected before abort(), whose signals would otherwise call back into this object.
    // Deletion is deferred because this may be running inside one of the socket's own signals.
    socket->disconnect(this);
    socket->abort(); // at once: nothing more is read or buffered
    socket->deleteLater();
}
