// A whole answer of the catalogue service, byte for byte as it arrives on the connection:
// status line, headers, identity, chunked or until-close body, charset, and the JSON
// envelope around `data` or `error`. A local server sends the input once the client's
// request is in, then closes; the call must end in data, an ApiException or a FormatError.

#include "catalogue/errors.h"
#include "client/api_exception.h"
#include "client/http_connection.h"
#include "client/secret_store.h"
#include "client/static.h"
#include "fuzz_support.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// The request is complete once its head and the body its Content-Length announces are in;
// answering earlier would close on unread bytes, and the client would see a reset.
bool requestComplete(const QByteArray &request) {
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    qint64 length = 0;
    for (const QByteArray &line : request.left(end).split('\n')) {
        const QByteArray trimmed = line.trimmed().toLower();
        if (trimmed.startsWith("content-length:"))
            length = trimmed.mid(15).trimmed().toLongLong();
    }
    return request.size() - (end + 4) >= length;
}

class Server : public QObject {
public:
    Server() {
        FUZZ_CHECK(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, &Server::accept);
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray answer;

private:
    void accept() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            auto answered = std::make_shared<bool>(false);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, answered] {
                *request += socket->readAll();
                if (*answered || !requestComplete(*request))
                    return;
                *answered = true;
                socket->write(answer);
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
};

Server &server() {
    static Server instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    static const bool wired = [] {
        // A 401 forgets the stored token; no keyring and no file for that here.
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        Static::baseUrl = QStringLiteral("http://127.0.0.1:%1/").arg(server().port());
        return true;
    }();
    Q_UNUSED(wired);
    server().answer = fuzz::bytes(data, size);

    httpConnection client;
    // An answer that stops short ends when the server closes; the bound only guards a hang.
    client.setExchangeTimeout(std::chrono::seconds(5));
    try {
        fuzz::wait(client._post(QStringLiteral("news"),
                                FormFields{{QStringLiteral("a"), QStringLiteral("b")}}, false));
    } catch (const ApiException &) {
    } catch (const FormatError &) {
    }
    // Sockets closed during the call go now, not at the end of the run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
