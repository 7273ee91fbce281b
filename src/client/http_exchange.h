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

#include <coroutine>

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

    // What the one coroutine driving the exchange awaits: it is resumed from the event loop
    // once the exchange has finished. An exchange destroyed unfinished, or before that resume
    // ran (its parent, the application, going at exit), fails and resumes it at once, so the
    // coroutine ends rather than staying suspended for good.
    struct Finished {
        HttpExchange *exchange;
        bool await_ready() const noexcept { return exchange->m_finished; }
        void await_suspend(std::coroutine_handle<> h) noexcept { exchange->m_waiter = h; }
        void await_resume() const noexcept {}
    };
    Finished untilFinished() { return Finished{this}; }

    // Fails every exchange still open that a coroutine awaits, and resumes those coroutines
    // at once. Called when a program's event loop has ended, while the objects they report
    // to still exist, so no request is left suspended at exit.
    static void cancelAllOpen();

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
    void scheduleResume();
    void resumeWaiter();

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
    std::coroutine_handle<> m_waiter;
};
