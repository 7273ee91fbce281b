/*
 * Answers a client's HTTP requests on a loopback address from a stored catalogue, and can
 * misbehave on request. HttpFront copies what arrives into an Exchange and passes it to onRequest;
 * process then sends it to the admin actions, to an injected fault, to an API endpoint or to the
 * plain files. API calls go through ApiCall, which checks signature and session token before the
 * endpoint's handler runs. Replies go through answer, apart from the endless and close faults. The
 * fault table, update notice, encryption switch and discovery addresses are shared state that
 * admin actions change between requests. start must succeed before loadDemoSeed.
 */
#include "catalogue_server.h"

#include "build_settings.h"
#include "catalogue_store.h"
#include "promo_images.h"
#include "request_signature.h"
#include "sealing.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace catalogue_service {

// One request, copied out of Qt's request object (which the connection reuses) so that
// it can be answered later, after an injected delay.
struct Exchange {
    // Upper case, such as "GET" or "POST"; the method checks further down compare against that
    // spelling.
    QByteArray method;
    // The path alone, with its leading slash and without the query, which is kept apart in the
    // next field.
    QString path;
    QUrlQuery query;
    QByteArray body;
    // The peer's address; handleAdmin decides by it who may call the admin actions.
    QHostAddress remote;
    QByteArray signature;
    QByteArray timestamp;
    QByteArray authorization;
    // Becomes null when the socket is destroyed, which can happen while a delayed answer is
    // waiting. Test it before each use.
    QPointer<QTcpSocket> socket;
    // Started on arrival, so the time that answer logs includes an injected delay.
    QElapsedTimer timer;
    // Set once a reply or a closing has been chosen; answer does nothing when it is already set.
    bool answered = false;
};

// Turns the HTTP server's callbacks into calls on CatalogueServer, bypassing Qt's router. It is a
// child of its owner, so m_owner outlives it.
class HttpFront : public QAbstractHttpServer {
public:
    explicit HttpFront(CatalogueServer *owner) : QAbstractHttpServer(owner), m_owner(owner) {}

protected:
    // Returns true for every request, so the server regards it as handled even when the reply is
    // still to come or a fault has closed the connection. Unknown paths get their 404 from
    // CatalogueServer, not from missingHandler.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        auto ex = std::make_shared<Exchange>();
        ex->timer.start();
        // valueToKey gives a null pointer for a value that is no single enumerator, hence the
        // fallback to "UNKNOWN". Such a request then fails the method checks with 405, though not
        // before its path has been looked up.
        const char *method =
            QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
        ex->method = method ? QByteArray(method).toUpper() : QByteArray("UNKNOWN");
        ex->path = request.url().path();
        ex->query = QUrlQuery(request.url());
        ex->body = request.body();
        ex->remote = request.remoteAddress();
        for (const auto &[name, value] : request.headers()) {
            // HTTP header names are case-insensitive, so they are compared in lower case. If one
            // of these headers is repeated, the last one wins.
            const QByteArray lower = name.toLower();
            if (lower == "x-signature")
                ex->signature = value.trimmed();
            else if (lower == "x-timestamp")
                ex->timestamp = value.trimmed();
            else if (lower == "authorization")
                ex->authorization = value.trimmed();
        }
        ex->socket = socket;
        m_owner->onRequest(std::move(ex));
        return true;
    }
    // Must exist because it is pure virtual in the base class; handleRequest leaves it nothing to
    // do.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    CatalogueServer *m_owner;
};

namespace {

// Longest field value tooLong lets through, in characters; field names have their own limit of
// 100.
constexpr int kMaxField = 4000;
// Upper bound for `per_page`; a larger value is refused with 400 rather than cut down.
constexpr int kMaxPerPage = 100;

// Builds the phrase from Qt's enumerator name, and falls back to "Status" for codes Qt has no name
// for, since an injected fault may use any number from 100 to 599.
QByteArray reasonPhrase(int status) {
    const char *key = QMetaEnum::fromType<QHttpServerResponder::StatusCode>().valueToKey(status);
    if (!key)
        return "Status";
    // "NotFound" -> "Not Found"
    QByteArray phrase;
    for (const char *c = key; *c; ++c) {
        // A space goes before each capital except the first letter, which would otherwise leave
        // the phrase with a leading blank.
        if (c != key && *c >= 'A' && *c <= 'Z')
            phrase.append(' ');
        phrase.append(*c);
    }
    return phrase;
}

// Answers are written on the socket directly rather than through QHttpServerResponder: faults
// need any status code, a body that never completes and answers sent after a delay.
void writeHead(QTcpSocket *socket, int status, const QByteArray &contentType, qint64 length) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Cache-Control: no-store\r\n\r\n";
    socket->write(head);
}

// With no data the key is left out altogether, giving {"success":true}. A JSON null passed as data
// would instead appear as "data":null.
QByteArray envelopeOk(const std::optional<QJsonValue> &data) {
    QJsonObject o{{QStringLiteral("success"), true}};
    if (data)
        o.insert(QStringLiteral("data"), *data);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The failure shape shared by API, admin and injected errors: success is false, and error holds a
// code for programs and a message for people.
QByteArray envelopeFail(const QString &code, const QString &message) {
    const QJsonObject o{{QStringLiteral("success"), false},
                        {QStringLiteral("error"),
                         QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

const QByteArray kJson = "application/json";

// The first field of that name wins. An absent field gives nullopt while a present but empty one
// gives an empty string, and several callers treat the two differently.
std::optional<QString> field(const FormPairs &fields, const QString &name) {
    for (const auto &[key, value] : fields) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Gives nullopt both for a missing field and for one that is not a plain integer, so callers
// report the two alike. "42" and "-7" pass; "+5", " 5" and "4.0" do not. Ranges are left to the
// callers.
std::optional<qint64> integerField(const FormPairs &fields, const QString &name) {
    const auto text = field(fields, name);
    if (!text)
        return std::nullopt;
    // Fifteen digits at most, so the largest value is 999999999999999. That fits a qint64 and the
    // conversion below cannot overflow. The anchors make the whole text match, not just a part of
    // it.
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]{1,15}")));
    if (!digits.match(*text).hasMatch())
        return std::nullopt;
    return text->toLongLong();
}

bool tooLong(const FormPairs &fields) {
    return std::any_of(fields.begin(), fields.end(), [](const auto &pair) {
        return pair.first.size() > 100 || pair.second.size() > kMaxField;
    });
}

} // namespace

CatalogueServer::CatalogueServer(QObject *parent)
    : QObject(parent), m_store(std::make_unique<CatalogueStore>()) {}

// Defined here rather than inline because destroying the unique_ptr needs the complete
// CatalogueStore type.
CatalogueServer::~CatalogueServer() = default;

// Empty until start has succeeded, since a zero m_port means the service is not listening.
QString CatalogueServer::baseUrl() const {
    if (!m_port)
        return {};
    return QStringLiteral("http://%1:%2/").arg(m_host).arg(m_port);
}

QString CatalogueServer::deviceRef(const QString &deviceKey) {
    return CatalogueStore::deviceRef(deviceKey);
}

// Opens the storage, listens, then prepares the ports and images the demo catalogue refers to.
// m_port is set only after listening has worked, so it doubles as the started flag. On failure the
// reason is left in m_error. Port 0 lets the system choose one, which baseUrl then reports.
bool CatalogueServer::start(quint16 port, const QHostAddress &address) {
    if (m_port) {
        m_error = QStringLiteral("already listening");
        return false;
    }
    if (address.protocol() != QAbstractSocket::IPv4Protocol ||
        !address.isInSubnet(QHostAddress(QStringLiteral("127.0.0.0")), 8)) {
        m_error = QStringLiteral("the service binds to 127.0.0.0/8 only");
        return false;
    }
    if (!m_store->open(m_dbPath)) {
        m_error = QStringLiteral("cannot open storage: ") + m_store->errorString();
        return false;
    }
    auto *front = new HttpFront(this);
    // A child of front, so deleting front on failure deletes this too. The error text has to be
    // copied before that happens.
    auto *tcp = new QTcpServer(front);
    if (!tcp->listen(address, port)) {
        m_error = tcp->errorString();
        delete front;
        return false;
    }
    front->bind(tcp);
    m_http = front;
    m_host = address.toString();
    // Read back from the socket because the requested port may have been 0.
    m_port = tcp->serverPort();

    // Profiles of the demo catalogue point here: a TCP probe of a reachable port connects.
    for (int i = 0; i < 4; ++i) {
        auto *listener = new QTcpServer(this);
        // Port 0 asks for a free port. A listener that gets none is skipped, so there may be fewer
        // than four reachable ports.
        if (!listener->listen(address, 0)) {
            delete listener;
            continue;
        }
        connect(listener, &QTcpServer::newConnection, listener, [listener] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time. The probe learns that the connection was accepted and is then hung up on.
            while (QTcpSocket *s = listener->nextPendingConnection()) {
                s->disconnectFromHost();
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        m_probeListeners.append(listener);
        m_reachablePorts.append(listener->serverPort());
    }
    // A port taken and released at once is free, so a connection to it is refused.
    for (int i = 0; i < 3; ++i) {
        // Goes out of scope at the end of each turn, which closes the port again after its number
        // has been noted.
        QTcpServer probe;
        if (probe.listen(address, 0))
            m_unreachablePorts.append(probe.serverPort());
    }
    m_images = promoImages();
    return true;
}

bool CatalogueServer::loadCatalogue(const Catalogue &catalogue) {
    if (!m_store->replaceCatalogue(catalogue)) {
        m_error = m_store->errorString();
        return false;
    }
    return true;
}

// Needs a running service, because the catalogue's links contain the base URL and the probe ports
// that start picked. Besides the rows it sets the update notice and makes an optional update
// available, but only once the rows have been stored.
bool CatalogueServer::loadDemoSeed(DemoSize size) {
    if (!m_port) {
        m_error = QStringLiteral("start the service before seeding it");
        return false;
    }
    DemoEndpoints ends;
    ends.baseUrl = baseUrl();
    ends.host = m_host;
    ends.reachable = m_reachablePorts;
    ends.unreachable = m_unreachablePorts;
    const Catalogue catalogue = demoCatalogue(ends, size);
    if (!loadCatalogue(catalogue))
        return false;
    m_updateNotice = catalogue.update;
    m_updateState = UpdateState::optional;
    return true;
}

// Keys are kept without a leading slash to match applyFault, so "/api/news" and "api/news" name
// the same rule. A new rule replaces the old one for that endpoint; the kind none or a count of 0
// removes it. A negative count lasts until it is removed.
void CatalogueServer::setFault(const QString &endpoint, const Fault &fault) {
    const QString key = endpoint.startsWith(QLatin1Char('/')) ? endpoint.mid(1) : endpoint;
    if (fault.kind == Fault::Kind::none || fault.times == 0)
        m_faults.remove(key);
    else
        m_faults.insert(key, fault);
}

// Maps the names used in fault rules and by the admin action. Surrounding blanks are ignored but
// case is not: " delay " is found, "Delay" gives nullopt.
std::optional<CatalogueServer::Fault::Kind> CatalogueServer::faultKindFromName(const QString &name) {
    static const QHash<QString, Fault::Kind> kinds = {
        {QStringLiteral("none"), Fault::Kind::none},
        {QStringLiteral("delay"), Fault::Kind::delay},
        {QStringLiteral("status"), Fault::Kind::status},
        {QStringLiteral("non_json"), Fault::Kind::nonJson},
        {QStringLiteral("endless"), Fault::Kind::endless},
        {QStringLiteral("undecryptable"), Fault::Kind::undecryptable},
        {QStringLiteral("close"), Fault::Kind::close},
    };
    const auto it = kinds.constFind(name.trimmed());
    if (it == kinds.constEnd())
        return std::nullopt;
    return *it;
}

// Reads endpoint=kind[:arguments][@times]. For example "/api/news=status:503:busy@2" gives the
// endpoint "api/news", status 503, code "busy" and two uses. Anything malformed gives nullopt;
// without "@" the count keeps the default from Fault.
std::optional<std::pair<QString, CatalogueServer::Fault>> CatalogueServer::parseFault(const QString &rule) {
    const qsizetype eq = rule.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return std::nullopt;
    QString endpoint = rule.left(eq).trimmed();
    if (endpoint.startsWith(QLatin1Char('/')))
        endpoint.remove(0, 1);
    QString rest = rule.mid(eq + 1).trimmed();
    Fault fault;
    // The count is cut off first, searching from the end, so that the split on colons sees just
    // the kind and its arguments.
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        bool ok = false;
        fault.times = rest.mid(at + 1).toInt(&ok);
        if (!ok || fault.times < 1)
            return std::nullopt;
        rest.truncate(at);
    }
    const QStringList parts = rest.split(QLatin1Char(':'));
    const auto kind = faultKindFromName(parts.value(0));
    if (!kind)
        return std::nullopt;
    fault.kind = *kind;
    bool ok = true;
    switch (fault.kind) {
    case Fault::Kind::delay:
        // A missing argument reads as an empty string, which toInt reports as a failure, so a bare
        // "delay" is refused here.
        fault.delayMs = parts.value(1).toInt(&ok);
        ok = ok && parts.size() == 2 && fault.delayMs >= 0;
        break;
    case Fault::Kind::status:
        fault.status = parts.value(1).toInt(&ok);
        ok = ok && parts.size() <= 3 && fault.status >= 100 && fault.status <= 599;
        // Optional: without a third part it stays empty and applyFault picks a code that suits the
        // status.
        fault.code = parts.value(2);
        break;
    default:
        // The remaining kinds take no arguments, so "close:5" is refused.
        ok = parts.size() == 1;
    }
    if (!ok)
        return std::nullopt;
    return std::make_pair(endpoint, fault);
}

bool CatalogueServer::isLoopbackUrl(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress host(url.host());
    return host.protocol() == QAbstractSocket::IPv4Protocol &&
           host.isInSubnet(QHostAddress(QStringLiteral("127.0.0.0")), 8);
}

// An empty string is accepted without the loopback check; a refused address leaves the earlier
// target in place.
bool CatalogueServer::setDomainFileTarget(const QString &baseUrl) {
    if (!baseUrl.isEmpty() && !isLoopbackUrl(baseUrl))
        return false;
    m_domainFileTarget = baseUrl;
    return true;
}

// Checks the whole list before storing it, so one bad address leaves the earlier list untouched.
// An empty list is accepted.
bool CatalogueServer::setFallbackDomains(const QStringList &baseUrls) {
    for (const QString &url : baseUrls) {
        if (!isLoopbackUrl(url))
            return false;
    }
    m_fallbackDomains = baseUrls;
    return true;
}

void CatalogueServer::revokeSessions() {
    m_store->revokeSessions();
}

std::optional<QJsonArray> CatalogueServer::storedRows(const QString &table) {
    return m_store->rows(table);
}

// With encryption on, the compact JSON text is sealed and sent as {"encrypted": "..."} in place of
// the data. Handlers opt in by calling this: both proxy lists and the V2Ray list do, while news,
// promotions and the rest go out as they are. Pass an array or an object, because another kind of
// value would be turned into an empty object.
QJsonValue CatalogueServer::payload(const QJsonValue &plain) const {
    if (!m_encrypt)
        return plain;
    const QByteArray text = plain.isArray() ? QJsonDocument(plain.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(plain.toObject()).toJson(QJsonDocument::Compact);
    return QJsonObject{
        {QStringLiteral("encrypted"), QString::fromLatin1(seal(catalogue_service::payloadKey(), text))}};
}

// ---- request handling -------------------------------------------------------------

namespace {

// Sends one complete reply and logs it; a second call for the same exchange does nothing. If the
// client has gone the writing is skipped but the line is still logged.
void answer(Exchange &ex, int status, const QByteArray &contentType, const QByteArray &body,
            const std::function<void(const QString &)> &log) {
    if (ex.answered)
        return;
    ex.answered = true;
    if (ex.socket && ex.socket->state() == QAbstractSocket::ConnectedState) {
        // For HEAD the length is that of the body a GET would get, and the body itself is left
        // out.
        writeHead(ex.socket, status, contentType, body.size());
        if (ex.method != "HEAD")
            ex.socket->write(body);
    }
    log(QStringLiteral("%1 %2 %3 %4ms")
            .arg(QString::fromLatin1(ex.method), ex.path)
            .arg(status)
            .arg(ex.timer.elapsed()));
}

} // namespace

void CatalogueServer::onRequest(std::shared_ptr<Exchange> ex) {
    process(ex, false);
}

// Runs once per request, and a second time after an injected delay with faultsApplied set. Without
// that flag the delayed request would meet the fault table again and might be delayed for ever.
void CatalogueServer::process(const std::shared_ptr<Exchange> &ex, bool faultsApplied) {
    if (!ex->socket)
        return; // the client went away during a delay
    // Comes before the faults, so that a rule for "*" cannot block the very action that would
    // clear it.
    if (ex->path.startsWith(QLatin1String("/admin/"))) {
        handleAdmin(*ex);
        return;
    }
    if (!faultsApplied && applyFault(ex))
        return;
    if (ex->path.startsWith(QLatin1String("/api/"))) {
        // Drops the five characters of "/api/", so "/api/ads/impression" is looked up as
        // "ads/impression".
        handleApi(*ex, ex->path.mid(5));
        return;
    }
    serveFile(*ex);
}

// Returns true when the fault has dealt with the request or will do so later; the caller must then
// stop. A rule for the exact path takes precedence over "*", and the two are not combined.
bool CatalogueServer::applyFault(const std::shared_ptr<Exchange> &ex) {
    const QString key = ex->path.mid(1);
    auto it = m_faults.find(key);
    if (it == m_faults.end())
        it = m_faults.find(QStringLiteral("*"));
    if (it == m_faults.end())
        return false;
    // Copied because the entry may be erased just below, while the switch still needs its values.
    const Fault fault = *it;
    // Counts down positive counts only. With times at 2 the first request leaves 1, the second
    // brings it to 0 and removes the rule, and the third is served normally. Negative counts are
    // not touched.
    if (it->times > 0 && --it->times == 0)
        m_faults.erase(it);

    const auto log = [this](const QString &line) { emit requestLogged(line); };
    const bool api = ex->path.startsWith(QLatin1String("/api/"));
    switch (fault.kind) {
    // setFault removes a rule rather than storing this kind; the case keeps the switch complete.
    case Fault::Kind::none:
        return false;
    case Fault::Kind::delay:
        // The captured shared pointer keeps the exchange alive until the timer fires. With `this`
        // as context the call is dropped if the server is destroyed first.
        QTimer::singleShot(fault.delayMs, this, [this, ex] { process(ex, true); });
        return true;
    case Fault::Kind::status: {
        // Without a code of its own, a 401 carries the same code acceptDevice uses for an unknown
        // token, so the client sees an expired session. Other statuses become server_error.
        const QString code = !fault.code.isEmpty() ? fault.code
                             : fault.status == 401 ? QStringLiteral("invalid_token")
                                                   : QStringLiteral("server_error");
        answer(*ex, fault.status, kJson, envelopeFail(code, QStringLiteral("Injected failure")), log);
        return true;
    }
    case Fault::Kind::nonJson:
        answer(*ex, 200, "text/html; charset=utf-8",
               "<!DOCTYPE html><html><head><title>Service unavailable</title></head>"
               "<body><h1>Service temporarily unavailable</h1></body></html>",
               log);
        return true;
    case Fault::Kind::endless:
        if (ex->socket) {
            // Set by hand because this path does not go through answer.
            ex->answered = true;
            // Promise far more than is ever sent, so the body never completes.
            writeHead(ex->socket, 200, kJson, 1 << 20);
            // These 33 bytes are all that follows a promised length of 1048576, so the client
            // keeps waiting until it gives up or the connection closes.
            ex->socket->write("{\"success\":true,\"data\":{\"items\":[");
            emit requestLogged(
                QStringLiteral("%1 %2 200 (endless)").arg(QString::fromLatin1(ex->method), ex->path));
        }
        return true;
    case Fault::Kind::undecryptable:
        // API clients get the message inside the usual success envelope, whatever the encryption
        // switch says. Other paths, such as the published domain file, get it as bare text.
        if (api) {
            answer(*ex, 200, kJson,
                   envelopeOk(QJsonObject{
                       {QStringLiteral("encrypted"), QString::fromLatin1(undecryptableMessage())}}),
                   log);
        } else {
            answer(*ex, 200, "text/plain; charset=utf-8", undecryptableMessage() + '\n', log);
        }
        return true;
    case Fault::Kind::close:
        ex->answered = true;
        emit requestLogged(QStringLiteral("%1 %2 closed").arg(QString::fromLatin1(ex->method), ex->path));
        if (ex->socket)
            ex->socket->abort();
        return true;
    }
    return false;
}

// Serves what lies outside /api/ and /admin/ to GET and HEAD, with no signature or token. Branches
// that find nothing, such as an unknown image name, fall through to the 404 at the end.
void CatalogueServer::serveFile(Exchange &ex) {
    const auto log = [this](const QString &line) { emit requestLogged(line); };
    if (ex.method != "GET" && ex.method != "HEAD") {
        answer(ex, 405, "text/plain", "method not allowed\n", log);
        return;
    }
    const QString &path = ex.path;
    if (path == QLatin1String("/")) {
        answer(ex, 200, "text/plain; charset=utf-8", "Ombrel catalogue service\n", log);
        return;
    }
    if (path == QLatin1String("/static/domain.txt") || path == QLatin1String("/raw/domain.txt")) {
        const QString target = domainFileTarget();
        if (target.isEmpty()) {
            answer(ex, 404, "text/plain", "not found\n", log);
            return;
        }
        // Published files are often wrapped; the client drops line breaks before decoding.
        const QByteArray sealed = seal(domainFileKey(), target.toUtf8());
        QByteArray body;
        // Cuts the text into lines of 64 with a line break after each, the last included: 150
        // characters become lines of 64, 64 and 22.
        for (qsizetype i = 0; i < sealed.size(); i += 64)
            body += sealed.mid(i, 64) + '\n';
        answer(ex, 200, "text/plain; charset=utf-8", body, log);
        return;
    }
    if (path == QLatin1String("/static/domains.json") || path == QLatin1String("/raw/domains.json")) {
        // A bare JSON array of addresses, without the success envelope of the API and without
        // sealing.
        answer(ex, 200, kJson, QJsonDocument(QJsonArray::fromStringList(fallbackDomains())).toJson(), log);
        return;
    }
    if (path.startsWith(QLatin1String("/assets/"))) {
        const auto it = m_images.constFind(path.mid(8));
        if (it != m_images.constEnd()) {
            answer(ex, 200, "image/png", *it, log);
            return;
        }
    }
    // The pattern admits lower-case letters, digits and hyphens, so the name can be put into the
    // HTML below without escaping. Anything else, an empty name included, gets the 404.
    static const QRegularExpression page(
        QRegularExpression::anchoredPattern(QStringLiteral("/pages/([a-z0-9-]{1,40})")));
    if (const auto m = page.match(path); m.hasMatch()) {
        const QByteArray slug = m.captured(1).toLatin1();
        answer(ex, 200, "text/html; charset=utf-8",
               "<!DOCTYPE html><html><head><meta "
               "charset=\"utf-8\"><title>Ombrel</title></head><body><h1>Ombrel</h1>"
               "<p>Demo page: " +
                   slug + "</p></body></html>",
               log);
        return;
    }
    answer(ex, 404, "text/plain", "not found\n", log);
}

// One API call being answered: the exchange, its form fields once its signature holds and
// the calling device once its session token does, with the answers every endpoint gives.
struct ApiCall {
    // Held by reference, like the exchange: an ApiCall lives on handleApi's stack, so handlers
    // must answer before they return and must not keep it.
    CatalogueServer &server;
    Exchange &ex;
    // Stays empty for open endpoints, whose body is not parsed.
    FormPairs fields;
    // Filled by acceptDevice, so it is empty in the handlers of open and merely signed endpoints.
    QString device;

    void answerJson(int status, const QByteArray &body) {
        answer(ex, status, kJson, body, [this](const QString &line) { emit server.requestLogged(line); });
    }
    // Without an argument the reply carries no data key, which is how requests that merely store
    // something are confirmed.
    void ok(const std::optional<QJsonValue> &data = std::nullopt) { answerJson(200, envelopeOk(data)); }
    void fail(int status, const QString &code, const QString &message) {
        answerJson(status, envelopeFail(code, message));
    }
    void invalid(const QString &message) { fail(400, QStringLiteral("invalid_request"), message); }
    // The answer to a request that stores something.
    void stored(bool done) {
        if (done)
            ok();
        else
            fail(500, QStringLiteral("server_error"), QStringLiteral("Could not store the request"));
    }
    // A missing field reads as an empty string; use field directly where the difference matters.
    QString text(const char *name) const { return field(fields, QLatin1String(name)).value_or(QString()); }
    std::optional<qint64> integer(const char *name) const {
        return integerField(fields, QLatin1String(name));
    }

    // Takes the form fields when the signature holds and no field is too long; otherwise
    // answers 403 or 400 and returns false.
    bool acceptSignature() {
        // A body that cannot be parsed counts as a mismatch, since there are no fields to check
        // the signature against.
        const auto parsed = parseForm(ex.body);
        const auto check =
            parsed ? verifySignature(*parsed, ex.signature, ex.timestamp, BuildSettings::signingKey(),
                                     QDateTime::currentSecsSinceEpoch())
                   : SignatureCheck::mismatch;
        switch (check) {
        case SignatureCheck::valid:
            break;
        case SignatureCheck::missing:
            fail(403, QStringLiteral("bad_signature"), QStringLiteral("Missing request signature"));
            return false;
        case SignatureCheck::outsideWindow:
            fail(403, QStringLiteral("bad_signature"),
                 QStringLiteral("Request timestamp is outside the allowed window"));
            return false;
        case SignatureCheck::mismatch:
            fail(403, QStringLiteral("bad_signature"), QStringLiteral("Request signature does not match"));
            return false;
        }
        // Checked after the signature, so an unsigned request with huge fields gets 403 and not
        // 400.
        if (tooLong(*parsed)) {
            fail(400, QStringLiteral("invalid_request"), QStringLiteral("A field is too long"));
            return false;
        }
        // Assigned last, so handlers do not see fields from a refused request.
        fields = *parsed;
        return true;
    }

    // Takes the device whose session token the request bears; otherwise answers 401.
    bool acceptDevice(CatalogueStore &store) {
        const QByteArray bearer = "Bearer ";
        // The scheme is matched exactly, including its case and the blank. Another scheme is
        // treated like a missing token.
        const QString token = ex.authorization.startsWith(bearer)
                                  ? QString::fromLatin1(ex.authorization.mid(bearer.size())).trimmed()
                                  : QString();
        const auto found = store.deviceForToken(token);
        if (!found) {
            fail(401, QStringLiteral("invalid_token"), QStringLiteral("Unknown or missing session token"));
            return false;
        }
        device = *found;
        return true;
    }

    // The fields `page` and `per_page`; otherwise answers 400 and returns false.
    bool paging(int &page, int &perPage) {
        const auto p = integer("page");
        const auto pp = integer("per_page");
        if (!p || *p < 1 || *p > 1000000) {
            invalid(QStringLiteral("Field 'page' must be a positive integer"));
            return false;
        }
        if (!pp || *pp < 1 || *pp > kMaxPerPage) {
            invalid(QStringLiteral("Field 'per_page' must be between 1 and %1").arg(kMaxPerPage));
            return false;
        }
        page = int(*p);
        perPage = int(*pp);
        return true;
    }
};

namespace {

// Who may call an endpoint: anyone, any signed request, or a registered device (signed).
enum class ApiAccess { open, signedRequest, device };

// Pairs an endpoint's handler with the checks handleApi makes before calling it, so handlers
// contain no access checks of their own.
struct ApiRoute {
    ApiAccess access;
    void (CatalogueServer::*handle)(ApiCall &);
};

// More follows while the rows up to the end of this page are fewer than the total. With 48 rows
// and 20 per page, page 2 gives 40 < 48, true, and page 3 gives 60 < 48, false.
QJsonObject pageJson(const CatalogueStore::Page &result, int page, int perPage) {
    return QJsonObject{{QStringLiteral("items"), result.items},
                       {QStringLiteral("page"), page},
                       {QStringLiteral("per_page"), perPage},
                       {QStringLiteral("has_more"), qint64(page) * perPage < result.total},
                       {QStringLiteral("total"), result.total}};
}

} // namespace

// Checks run in a fixed order and the first failure answers: unknown endpoint 404, wrong method
// 405, bad signature 403, bad token 401. A new endpoint needs one entry here with the access it
// requires. Names must match exactly, so "news/" is unknown.
void CatalogueServer::handleApi(Exchange &ex, const QString &endpoint) {
    static const QHash<QString, ApiRoute> routes = {
        {QStringLiteral("ping"), {ApiAccess::open, &CatalogueServer::apiPing}},
        {QStringLiteral("users"), {ApiAccess::signedRequest, &CatalogueServer::apiUsers}},
        {QStringLiteral("version"), {ApiAccess::device, &CatalogueServer::apiVersion}},
        {QStringLiteral("news"), {ApiAccess::device, &CatalogueServer::apiNews}},
        {QStringLiteral("ads"), {ApiAccess::device, &CatalogueServer::apiAds}},
        {QStringLiteral("ads/impression"), {ApiAccess::device, &CatalogueServer::apiAdImpression}},
        {QStringLiteral("proxies/rewarded"), {ApiAccess::device, &CatalogueServer::apiRewardedProxies}},
        {QStringLiteral("proxies"), {ApiAccess::device, &CatalogueServer::apiProxies}},
        {QStringLiteral("v2ray"), {ApiAccess::device, &CatalogueServer::apiV2ray}},
        {QStringLiteral("votes"), {ApiAccess::device, &CatalogueServer::apiVote}},
        {QStringLiteral("logs"), {ApiAccess::device, &CatalogueServer::apiLog}},
        {QStringLiteral("v2ray/log"), {ApiAccess::device, &CatalogueServer::apiV2rayLog}},
        {QStringLiteral("feedback"), {ApiAccess::device, &CatalogueServer::apiFeedback}},
        {QStringLiteral("proxies/submit"), {ApiAccess::device, &CatalogueServer::apiSubmitProxy}},
    };

    ApiCall call{*this, ex, {}, {}};
    const auto route = routes.constFind(endpoint);
    if (route == routes.constEnd()) {
        call.fail(404, QStringLiteral("not_found"), QStringLiteral("Unknown endpoint"));
        return;
    }
    if (ex.method != "POST") {
        call.fail(405, QStringLiteral("method_not_allowed"), QStringLiteral("Use POST"));
        return;
    }
    if (route->access != ApiAccess::open && !call.acceptSignature())
        return;
    if (route->access == ApiAccess::device && !call.acceptDevice(*m_store))
        return;
    (this->*route->handle)(call);
}

void CatalogueServer::apiPing(ApiCall &call) {
    call.ok();
}

// Signed but without a token, because this is where a device gets the one acceptDevice later looks
// up. The key must have 1 to 200 characters once trimmed.
void CatalogueServer::apiUsers(ApiCall &call) {
    const QString key = call.text("key").trimmed();
    if (key.isEmpty() || key.size() > 200) {
        call.invalid(QStringLiteral("Field 'key' is required"));
        return;
    }
    const auto token = m_store->registerDevice(key, call.text("specification"));
    if (!token) {
        call.fail(500, QStringLiteral("server_error"), QStringLiteral("Could not register the device"));
        return;
    }
    call.ok(QJsonObject{{QStringLiteral("token"), *token}});
}

// A forced update also reports hasUpdate as true. In the state none the texts are sent empty
// although the stored notice is kept, so a later change of state brings them back.
void CatalogueServer::apiVersion(ApiCall &call) {
    const bool forced = m_updateState == UpdateState::forced;
    const bool newer = m_updateState != UpdateState::none;
    call.ok(QJsonObject{{QStringLiteral("forceUpdate"), forced},
                        {QStringLiteral("hasUpdate"), newer},
                        {QStringLiteral("text"), newer ? m_updateNotice.text : QString()},
                        {QStringLiteral("persiantext"), newer ? m_updateNotice.persianText : QString()}});
}

void CatalogueServer::apiNews(ApiCall &call) {
    call.ok(m_store->news());
}

void CatalogueServer::apiAds(ApiCall &call) {
    call.ok(m_store->promotions());
}

// The promotion is looked up first, so an unknown id is answered with 404 and no impression is
// recorded.
void CatalogueServer::apiAdImpression(ApiCall &call) {
    const auto id = call.integer("ads_id");
    if (!id) {
        call.invalid(QStringLiteral("Field 'ads_id' must be an integer"));
        return;
    }
    if (!m_store->promotionExists(*id)) {
        call.fail(404, QStringLiteral("not_found"), QStringLiteral("No such promotion"));
        return;
    }
    call.stored(m_store->storeImpression(call.device, *id));
}

void CatalogueServer::apiRewardedProxies(ApiCall &call) {
    call.ok(payload(m_store->rewardedProxies()));
}

void CatalogueServer::apiProxies(ApiCall &call) {
    const QString kind = call.text("type");
    if (kind != QLatin1String("my") && kind != QLatin1String("our")) {
        call.invalid(QStringLiteral("Field 'type' must be my or our"));
        return;
    }
    int page = 0, perPage = 0;
    if (!call.paging(page, perPage))
        return;
    // A page past the end is not refused here; the reply simply reports has_more as false.
    call.ok(payload(pageJson(m_store->proxyPage(kind, page, perPage), page, perPage)));
}

void CatalogueServer::apiV2ray(ApiCall &call) {
    const QString sort = call.text("sort");
    if (sort != QLatin1String("score") && sort != QLatin1String("time")) {
        call.invalid(QStringLiteral("Field 'sort' must be score or time"));
        return;
    }
    int page = 0, perPage = 0;
    if (!call.paging(page, perPage))
        return;
    call.ok(payload(pageJson(m_store->v2rayPage(sort, page, perPage), page, perPage)));
}

// The fields are checked here, while the store decides whether the profile exists and whether this
// device has voted before. A repeated vote gets 409, which lets the client tell it from a real
// failure.
void CatalogueServer::apiVote(ApiCall &call) {
    const auto id = call.integer("id");
    const QString type = call.text("type");
    const QString vote = call.text("vote");
    if (!id ||
        (type != QLatin1String("my") && type != QLatin1String("our") && type != QLatin1String("v2ray")) ||
        (vote != QLatin1String("plus") && vote != QLatin1String("minus"))) {
        call.invalid(
            QStringLiteral("Fields 'id', 'type' (my, our, v2ray) and 'vote' (plus, minus) are required"));
        return;
    }
    switch (m_store->vote(call.device, type, *id, vote)) {
    case CatalogueStore::VoteResult::stored:
        call.ok();
        break;
    case CatalogueStore::VoteResult::duplicate:
        call.fail(409, QStringLiteral("duplicate_vote"),
                  QStringLiteral("You have already voted for this profile"));
        break;
    case CatalogueStore::VoteResult::unknownProfile:
        call.fail(404, QStringLiteral("not_found"), QStringLiteral("No such profile"));
        break;
    case CatalogueStore::VoteResult::failed:
        call.stored(false);
        break;
    }
}

// Only the log text is required. The id is passed on as text, unchecked, and is empty when absent.
void CatalogueServer::apiLog(ApiCall &call) {
    if (call.text("log").isEmpty()) {
        call.invalid(QStringLiteral("Field 'log' is required"));
        return;
    }
    call.stored(m_store->storeLog(call.device, call.text("log"), call.text("id")));
}

void CatalogueServer::apiV2rayLog(ApiCall &call) {
    if (call.text("action").isEmpty()) {
        call.invalid(QStringLiteral("Field 'action' is required"));
        return;
    }
    call.stored(m_store->storeV2rayLog(call.device, call.text("id"), call.text("action")));
}

void CatalogueServer::apiFeedback(ApiCall &call) {
    const QString feed = call.text("feed").trimmed();
    if (feed.isEmpty()) {
        call.invalid(QStringLiteral("Field 'feed' is required"));
        return;
    }
    call.stored(m_store->storeFeedback(call.device, feed, call.text("email").trimmed()));
}

// The port is parsed and written out again, so "0443" is stored as "443". Secret, email and
// telegram_id are optional and stored empty when absent.
void CatalogueServer::apiSubmitProxy(ApiCall &call) {
    const QString address = call.text("address").trimmed();
    const auto port = call.integer("port");
    if (address.isEmpty() || !port || *port < 1 || *port > 65535) {
        call.invalid(QStringLiteral("Fields 'address' and 'port' (1-65535) are required"));
        return;
    }
    call.stored(m_store->storeSubmission(call.device, address, call.text("secret").trimmed(),
                                         QString::number(*port), call.text("email").trimmed(),
                                         call.text("telegram_id").trimmed()));
}

// Admin calls need neither signature nor token; the peer's address is what admits them. Their
// effects last beyond the request: faults, update state, encryption, discovery and catalogue apply
// to the requests that follow.
void CatalogueServer::handleAdmin(Exchange &ex) {
    const auto log = [this](const QString &line) { emit requestLogged(line); };
    const auto fail = [&](int status, const QString &code, const QString &message) {
        answer(ex, status, kJson, envelopeFail(code, message), log);
    };
    const auto ok = [&](const std::optional<QJsonValue> &data) {
        answer(ex, 200, kJson, envelopeOk(data), log);
    };

    if (!ex.remote.isLoopback()) {
        fail(403, QStringLiteral("forbidden"), QStringLiteral("Loopback only"));
        return;
    }
    // Fields come from the form body (POST) or the query (GET).
    FormPairs fields = parseForm(ex.body).value_or(FormPairs());
    for (const auto &[name, value] : ex.query.queryItems(QUrl::FullyDecoded))
        fields.append({name, value});
    const auto text = [&](const char *name) { return field(fields, QLatin1String(name)); };
    // Drops the seven characters of "/admin/".
    const QString action = ex.path.mid(7);

    // Handled before the method check because it only reads, so GET works here while the actions
    // below insist on POST.
    if (action == QLatin1String("rows")) {
        const auto rows = m_store->rows(text("table").value_or(QString()));
        if (!rows)
            fail(404, QStringLiteral("not_found"), QStringLiteral("Unknown table"));
        else
            ok(*rows);
        return;
    }
    if (ex.method != "POST") {
        fail(405, QStringLiteral("method_not_allowed"), QStringLiteral("Use POST"));
        return;
    }
    if (action == QLatin1String("fault")) {
        const auto endpoint = text("endpoint");
        const auto kind = faultKindFromName(text("kind").value_or(QString()));
        if (!endpoint || endpoint->isEmpty() || !kind) {
            fail(400, QStringLiteral("invalid_request"),
                 QStringLiteral("Fields 'endpoint' and 'kind' are required"));
            return;
        }
        Fault fault;
        fault.kind = *kind;
        // Text that is not a number converts to 0. For the status that falls outside the range
        // tested below and is refused; for the delay it means no waiting.
        fault.delayMs = text("ms").value_or(QStringLiteral("0")).toInt();
        fault.status = text("status").value_or(QStringLiteral("500")).toInt();
        fault.code = text("code").value_or(QString());
        // Without a count the fault stays until it is removed or replaced. An explicit 0 makes
        // setFault delete the rule.
        fault.times = text("times").value_or(QStringLiteral("-1")).toInt();
        // Tested for every kind, including those that use neither value; the defaults of 500 and 0
        // pass.
        if (fault.status < 100 || fault.status > 599 || fault.delayMs < 0) {
            fail(400, QStringLiteral("invalid_request"), QStringLiteral("Bad status or delay"));
            return;
        }
        setFault(*endpoint, fault);
        ok(std::nullopt);
    } else if (action == QLatin1String("faults/clear")) {
        clearFaults();
        ok(std::nullopt);
    } else if (action == QLatin1String("update")) {
        static const QHash<QString, UpdateState> states = {
            {QStringLiteral("none"), UpdateState::none},
            {QStringLiteral("optional"), UpdateState::optional},
            {QStringLiteral("forced"), UpdateState::forced}};
        const auto state = states.constFind(text("state").value_or(QString()));
        if (state == states.constEnd()) {
            fail(400, QStringLiteral("invalid_request"),
                 QStringLiteral("Field 'state' must be none, optional or forced"));
            return;
        }
        m_updateState = *state;
        // An absent text keeps the earlier wording, while one that is present but empty clears it.
        if (const auto t = text("text"))
            m_updateNotice.text = *t;
        if (const auto t = text("persiantext"))
            m_updateNotice.persianText = *t;
        ok(std::nullopt);
    } else if (action == QLatin1String("encrypt")) {
        const QString on = text("on").value_or(QString());
        // Only "1" and "true" switch encryption on; any other value, or none, switches it off.
        m_encrypt = on == QLatin1String("1") || on == QLatin1String("true");
        ok(std::nullopt);
    } else if (action == QLatin1String("sessions/revoke")) {
        revokeSessions();
        ok(std::nullopt);
    } else if (action == QLatin1String("discovery")) {
        bool good = true;
        // Both fields are optional. The fallback list is tried only if the domain file address was
        // accepted or not given.
        if (const auto target = text("domain_file"))
            good = setDomainFileTarget(*target);
        if (const auto list = text("fallback"); good && list)
            good = setFallbackDomains(list->split(QLatin1Char(','), Qt::SkipEmptyParts));
        if (!good)
            fail(400, QStringLiteral("invalid_request"), QStringLiteral("Addresses must be on loopback"));
        else
            ok(std::nullopt);
    } else if (action == QLatin1String("seed")) {
        const auto name = text("name");
        // A missing name compares unequal to both strings, so it is refused here too.
        if (name != QStringLiteral("demo") && name != QStringLiteral("large")) {
            fail(400, QStringLiteral("invalid_request"), QStringLiteral("Unknown seed"));
            return;
        }
        if (loadDemoSeed(name == QStringLiteral("large") ? DemoSize::large : DemoSize::standard))
            ok(std::nullopt);
        else
            fail(500, QStringLiteral("server_error"), m_error);
    } else {
        fail(404, QStringLiteral("not_found"), QStringLiteral("Unknown admin action"));
    }
}

} // namespace catalogue_service
