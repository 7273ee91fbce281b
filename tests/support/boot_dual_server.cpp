/*
 * Accepts connections on a loopback port chosen by the system and picks TLS or plain HTTP for each
 * from its first byte. Bytes collect per socket in m_buffers until they hold a request, which is
 * recorded in arrivals and then either answered through the handler or queued in m_pending while
 * its scheme is held. A socket's entry in m_buffers also marks it as still connected, which
 * release() checks before answering. The certificate is made once per process and trusted before
 * the server listens.
 */
#include "boot_dual_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

struct Identity {
    QSslCertificate certificate;
    QSslKey key;
};

// Copies the bytes out, because the pointer refers to memory the BIO owns and BIO_free() releases.
QByteArray drain(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// A fresh P-256 key and a self-signed certificate naming 127.0.0.1 and localhost.
Identity makeIdentity() {
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    if (!key || !cert)
        throw std::runtime_error("cannot make a test certificate");
    // The version field counts from zero, so 2 means X.509 v3, which extensions such as the
    // alternative name require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starting an hour in the past tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *san =
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers every field set above.
    X509_sign(cert, key, EVP_sha256());

    BIO *certBio = BIO_new(BIO_s_mem());
    BIO *keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    Identity out{QSslCertificate(drain(certBio), QSsl::Pem), QSslKey(drain(keyBio), QSsl::Ec, QSsl::Pem)};
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// The static initialiser runs once, so all servers in the process share one key and the
// certificate is added to the default configuration a single time.
const Identity &identity() {
    static const Identity id = [] {
        Identity made = makeIdentity();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(made.certificate);
        QSslConfiguration::setDefaultConfiguration(config);
        return made;
    }();
    return id;
}

} // namespace

BootDualServer::BootDualServer(QObject *parent) : QTcpServer(parent) {
    // Trust must be in place before a client can connect, since sockets take the default
    // configuration when they are created.
    identity();
    listen(QHostAddress::LocalHost, 0);
}

BootDualServer::~BootDualServer() {
    close();
    // keys() returns a copy, which matters because abort() triggers the disconnected handler and
    // that removes entries from m_buffers.
    for (QTcpSocket *s : m_buffers.keys())
        s->abort();
}

QString BootDualServer::httpsBase() const {
    return QStringLiteral("https://127.0.0.1:%1/").arg(serverPort());
}

QString BootDualServer::httpBase() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort());
}

void BootDualServer::hold(bool tls, bool held) {
    m_held[tls] = held;
}

void BootDualServer::release(bool tls) {
    m_held[tls] = false;
    // Works on a snapshot, so a handler or slot that changes m_pending cannot disturb the loop.
    // With A (TLS), B (plain) and C (TLS) waiting, release(true) answers A and C in order and
    // keeps B.
    const QList<Pending> waiting = m_pending;
    m_pending.clear();
    for (const Pending &p : waiting) {
        if (p.tls != tls) {
            m_pending.append(p);
            continue;
        }
        // The client may have gone while its request waited; the pointer is then only looked up,
        // not used.
        if (m_buffers.contains(p.socket))
            answer(p.socket, p.request, p.tls);
    }
}

void BootDualServer::incomingConnection(qintptr descriptor) {
    // Peek at the first byte without taking it, so the socket that takes over still
    // sees the whole stream (the TLS handshake included).
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, descriptor] {
        // The peeked byte stays unread, so an enabled notifier would keep firing.
        notifier->setEnabled(false);
        notifier->deleteLater();
        char first = 0;
        if (::recv(int(descriptor), &first, 1, MSG_PEEK) <= 0) {
            ::close(int(descriptor));
            return;
        }
        if (first == 0x16) {
            auto *socket = new QSslSocket(this);
            socket->setSocketDescriptor(descriptor);
            socket->setLocalCertificate(identity().certificate);
            socket->setPrivateKey(identity().key);
            serve(socket, true);
            socket->startServerEncryption();
        } else {
            auto *socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
            serve(socket, false);
        }
    });
}

void BootDualServer::serve(QTcpSocket *socket, bool tls) {
    m_buffers.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, tls] { onReadyRead(socket, tls); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
    // Data already buffered before the connections were made would not raise readyRead again.
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket, tls);
}

void BootDualServer::onReadyRead(QTcpSocket *socket, bool tls) {
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const std::optional<RecordedRequest> taken = RecordedRequest::takeFrom(buffer);
    if (!taken)
        return;
    const RecordedRequest &request = *taken;
    // Recorded before the hold check, so a test can see that a held request has arrived.
    arrivals.append({request, tls});
    if (m_held[tls])
        m_pending.append({socket, request, tls});
    else
        answer(socket, request, tls);
}

void BootDualServer::answer(QTcpSocket *socket, const RecordedRequest &request, bool tls) {
    const CannedReply reply = m_handler ? m_handler(request, tls) : CannedReply::json(R"({"success":true})");
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + reply.body);
    // Closes only after the pending bytes are written, so the reply is not cut short.
    socket->disconnectFromHost();
    Q_EMIT answered(tls, request.path);
}
