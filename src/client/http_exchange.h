#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

// One HTTP/1.1 request and its answer over a connection of its own, closed as soon as the
// answer is complete or the exchange is given up. Qt's network access manager is not used
// for the service: it adds headers of its own (Accept-Language reveals the user's language),
// resends a request once when the connection drops before an answer (a POST reached the
// service twice), and keeps reading from the socket on its own thread after an abort.
// Here the request carries only Host, the caller's headers and Content-Length; nothing is
// ever sent twice; the socket reads at most a small buffer ahead of the parser.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Result {
        QString error; // empty when a complete answer arrived
        int status = 0;
        QByteArray contentType;
        QByteArray location;
        QByteArray body;
    };

    // `url` must be http or https. The deadline covers connecting, sending and reading;
    // a body larger than `maxBodyBytes` (announced or arriving) ends the exchange at once.
    HttpExchange(QByteArray method, QUrl url, Headers headers, QByteArray body, QDeadlineTimer deadline,
                 qint64 maxBodyBytes, QObject *parent = nullptr);
    ~HttpExchange() override;

    void start();
    // Closes the connection and drops the exchange without emitting finished().
    void cancel();

    bool isFinished() const { return m_finished; }
    const Result &result() const { return m_result; }

    // The request bytes as they go on the wire.
    static QByteArray requestHead(const QByteArray &method, const QUrl &url, const Headers &headers,
                                  const QByteArray &body);

    // How much the socket may hold that the parser has not taken yet.
    static constexpr qint64 socketBufferBytes = 64 * 1024;

Q_SIGNALS:
    void finished();

private:
    enum class State { Idle, Head, Identity, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    void onConnected();
    void onReadyRead();
    void onClosed();
    void consume(const QByteArray &data);
    bool parseHead(const QByteArray &head);
    bool appendBody(const QByteArray &data);
    void complete();
    void fail(const QString &reason);
    void closeSocket();

    QByteArray m_method;
    QUrl m_url;
    Headers m_headers;
    QByteArray m_requestBody;
    QDeadlineTimer m_deadline;
    qint64 m_maxBody;
    qint64 m_boundMs = 0;

    QPointer<QTcpSocket> m_socket;
    QTimer m_timer;
    State m_state = State::Idle;
    QByteArray m_buffer;
    qint64 m_remaining = 0; // of the announced length, or of the current chunk
    bool m_finished = false;
    Result m_result;
};
