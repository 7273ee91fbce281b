#pragma once

#include "test_http_server.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A loopback server that speaks HTTPS and plain HTTP on one port: the first byte of a
// connection (a TLS handshake record or not) decides. So both the "https://127.0.0.1:port/"
// address and its "http://" variant can answer, as a catalogue host serving both schemes
// does. Its certificate (self-signed, for 127.0.0.1) is trusted process-wide on first use.
// Answers over either scheme can be held back until released.
class BootDualServer : public QTcpServer {
    Q_OBJECT
public:
    using Handler = std::function<CannedReply(const RecordedRequest &, bool tls)>;

    explicit BootDualServer(QObject *parent = nullptr);
    ~BootDualServer() override;

    QString httpsBase() const; // "https://127.0.0.1:<port>/"
    QString httpBase() const;  // "http://127.0.0.1:<port>/"

    // Only CannedReply::Kind::Answer is supported. Default: {"success":true}.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // While held, complete requests over that scheme wait for release().
    void hold(bool tls, bool held);
    void release(bool tls);

    struct Arrival {
        RecordedRequest request;
        bool tls = false;
    };
    QList<Arrival> arrivals;

Q_SIGNALS:
    void answered(bool tls, const QByteArray &path);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Pending {
        QTcpSocket *socket;
        RecordedRequest request;
        bool tls;
    };
    void serve(QTcpSocket *socket, bool tls);
    void onReadyRead(QTcpSocket *socket, bool tls);
    void answer(QTcpSocket *socket, const RecordedRequest &request, bool tls);

    Handler m_handler;
    bool m_held[2] = {false, false};
    QList<Pending> m_pending;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
