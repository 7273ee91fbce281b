/*
 * Talks to the service over HTTP: it signs and posts form fields, unwraps the JSON envelope, and
 * keeps the session token that authorises the calls. Most endpoints go through _post, which adds
 * the common fields, signs them, obtains a token from _sessionToken and hands the bytes to
 * request. When no token is known, _sessionToken registers the device through sendUserInfo, and
 * concurrent callers share that one registration. The token lives in m_token and in the database,
 * and a 401 answer clears both. Failures travel as exceptions, except in the few endpoints that
 * turn them into an empty or false result.
 */
#include "client/http_connection.h"

#include "build_settings.h"
#include "catalogue/errors.h"
#include "catalogue/json_read.h"
#include "client/crypto.h"
#include "client/detached_task.h"
#include "client/http_exchange.h"
#include "client/secure.h"
#include "client/sqlite_db_provider.h"
#include "client/static.h"
#include "client/token_flight.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kContentType = "application/x-www-form-urlencoded";
const QByteArray kUserAgent = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:25.0) Gecko/20100101 Firefox/25.0";

ApiException networkError(const QString &message) {
    return ApiException{u"network_error"_s, message};
}

ApiException badResponse() {
    return ApiException{u"bad_response"_s, u"Server returned a non-JSON response"_s};
}

// Sets `name` in place when present, else appends it: the fields behave as an ordered map.
void setField(FormFields &fields, const QString &name, const QString &value) {
    for (auto &field : fields) {
        if (field.first == name) {
            field.second = value;
            return;
        }
    }
    fields.append({name, value});
}

// Collapses repeated names, keeping the first position and the last value: a=1, b=2, a=3 becomes
// a=3, b=2.
FormFields asOrderedMap(const FormFields &fields) {
    FormFields out;
    for (const auto &[name, value] : fields)
        setField(out, name, value);
    return out;
}

// Compares raw UTF-16 units with no locale or case rules, so "Z" sorts before "a" and a name sorts
// before any longer name it begins. The signature depends on this exact order.
bool lessUtf16(const QString &a, const QString &b) {
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

// The charset parameter of a Content-Type value, lower-cased, or empty.
QByteArray charsetOf(const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type, so parameters start at 1. For example, text/html; Charset="UTF-8"
    // gives utf-8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq > 0 && p.left(eq).trimmed().toLower() == "charset") {
            QByteArray v = p.mid(eq + 1).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v.toLower();
        }
    }
    return {};
}

// QUrl keeps the scheme in lower case, so exact comparison is enough. A relative address has no
// host and is refused.
bool isWebAddress(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"http"_s || url.scheme() == u"https"_s);
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// ---------------------------------------------------------------------------

QString HttpResponse::text() const {
    QByteArray charset = charsetOf(contentType);
    const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
    // Without a declared charset, JSON is read as UTF-8 and any other type as Latin-1.
    if (charset.isEmpty())
        charset = mime == "application/json" ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    QStringDecoder decoder(charset.constData());
    // An unknown charset name falls back to Latin-1, which maps each byte to a character and so
    // cannot fail.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder.decode(body);
}

// ---------------------------------------------------------------------------

httpConnection *httpConnection::con() {
    static httpConnection *instance = new httpConnection; // lives for the process
    return instance;
}

httpConnection::httpConnection() = default;
httpConnection::~httpConnection() = default;

void httpConnection::setClock(std::function<qint64()> msSinceEpoch) {
    m_clock = std::move(msSinceEpoch);
}

qint64 httpConnection::nowMs() const {
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

// --- framing ---------------------------------------------------------------

HeaderList httpConnection::getHeader() {
    return {{"content-type", kContentType}, {"User-Agent", kUserAgent}};
}

QString httpConnection::_randomString() {
    QString out;
    out.reserve(6);
    auto *rng = QRandomGenerator::global();
    // bounded(33) gives 0 to 32, so the codes run from 89 ("Y") to 121 ("y"). The range includes
    // marks such as "[" and "^", which _formEncode escapes.
    for (int i = 0; i < 6; ++i)
        out.append(QChar(char16_t(89 + rng->bounded(33))));
    return out;
}

// Works on UTF-8 bytes, leaving letters, digits and - . _ ~ as they are: "a b/é" becomes
// a+b%2F%C3%A9.
QByteArray httpConnection::_formEncode(const QString &component) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = component.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // char may be signed; without the cast a byte such as 0xC3 would be negative and b >> 4
        // would index before the start of hex.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~') {
            out.append(c);
        } else if (b == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        }
    }
    return out;
}

// Keeps the given order. Both the request body and the signature base are built here, so a change
// in the encoding changes both together.
QByteArray httpConnection::_formBody(const FormFields &fields) {
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs << _formEncode(name) + '=' + _formEncode(value);
    return pairs.join('&');
}

// Sorting makes the base independent of the order in which fields were added: var=1 and
// platform=linux at second 1700 give platform=linux&var=1|1700.
QByteArray httpConnection::_signatureBase(const FormFields &fields, qint64 timestamp) {
    FormFields sorted = asOrderedMap(fields);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return lessUtf16(a.first, b.first); });
    return _formBody(sorted) + '|' + QByteArray::number(timestamp);
}

QByteArray httpConnection::_signature(const QByteArray &base, const QByteArray &key) {
    return crypto::hmacSha256(key, base).toHex();
}

// Signs exactly the fields it is given, so whatever the body will carry has to be added before
// this call. On the rounding of the time: 1999 ms gives 1, and -1500 ms gives -(2499 / 1000) = -2,
// where plain division would give -1.
HeaderList httpConnection::_signedHeaders(const FormFields &fields) const {
    const qint64 ms = nowMs();
    // Whole seconds, rounded toward negative infinity.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    // The same number goes into the base and into X-Timestamp; reading the clock twice could put
    // two different seconds into them.
    const QByteArray base = _signatureBase(fields, seconds);
    return {{"X-Signature", _signature(base, BuildSettings::signingKey())},
            {"X-Timestamp", QByteArray::number(seconds)}};
}

// --- exchange --------------------------------------------------------------

QCoro::Task<HttpResponse> httpConnection::request(const QByteArray &method, const QUrl &url,
                                                  const HeaderList &headers, const QByteArray &body,
                                                  std::chrono::milliseconds bound, int redirects) {
    if (!isWebAddress(url))
        throw networkError(u"Invalid address: "_s + url.toString());

    // One deadline serves the whole chain, so redirects share the time limit instead of each
    // starting a new one.
    const QDeadlineTimer deadline(bound);
    QUrl current = url;
    for (int hop = 0;; ++hop) {
        // Given up (the task dropped) or done, the connection closes at once.
        const std::unique_ptr<HttpExchange, void (*)(HttpExchange *)> exchange(
            // Owned by the application as well: one still open when it goes is cancelled,
            // which ends this coroutine instead of leaving it suspended at exit.
            new HttpExchange(method, current, headers, body, deadline, maxResponseBytes,
                             QCoreApplication::instance()),
            [](HttpExchange *e) {
                e->cancel();
                e->deleteLater();
            });
        exchange->start();
        // An exchange may already be finished when start() returns; waiting then would be for a
        // signal that has already been sent.
        if (!exchange->isFinished())
            co_await exchange->untilFinished();
        const HttpExchange::Result &result = exchange->result();
        if (!result.error.isEmpty())
            throw networkError(result.error);

        // With `redirects` at 2, hops 0 and 1 may be followed and a third redirect is returned to
        // the caller as an ordinary response with its 3xx status. At 0, none is followed.
        if (hop < redirects && isRedirect(result.status) && !result.location.isEmpty()) {
            // Location may be relative, so it is resolved against the address of this hop and not
            // the first one.
            const QUrl next = current.resolved(QUrl::fromEncoded(result.location));
            // Same scheme or http to https; never down to plain http, never elsewhere.
            if (isWebAddress(next) && (next.scheme() == current.scheme() || next.scheme() == u"https"_s)) {
                // Leaving the loop body closes this exchange before the next one opens. The new
                // hop sends the same method, headers and body.
                current = next;
                continue;
            }
        }

        HttpResponse response;
        response.status = result.status;
        response.contentType = result.contentType;
        // Copied out because the result belongs to the exchange, which is cancelled and deleted
        // when this scope ends.
        response.body = result.body;
        co_return response;
    }
}

QCoro::Task<QJsonValue> httpConnection::_post(const QString &pathRef, FormFields fields, bool auth) {
    // A copy: the caller's text need not outlive the first suspension.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const QString path = pathRef;
    // Names are made unique first, so the signature and the body are built from the same set. The
    // common fields set next replace any the caller passed under those names.
    FormFields all = asOrderedMap(fields);
    setField(all, u"var"_s, u"1"_s);
    setField(all, u"platform"_s, u"linux"_s);
    setField(all, u"rnd"_s, _randomString());

    HeaderList headers = getHeader();
    headers += _signedHeaders(all);
    // Registration passes false here: it runs on behalf of _sessionToken, and asking for a token
    // again would make it wait for itself.
    if (auth) {
        const QString token = co_await _sessionToken();
        headers.append({"Authorization", "Bearer " + token.toUtf8()});
    }

    const QUrl url(Static::baseUrl + u"api/"_s + path);
    const HttpResponse response = co_await request("POST", url, headers, _formBody(all), m_exchangeTimeout);

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.text().toUtf8(), &parseError);
    // The status plays no part here: an error page that is not a JSON object becomes bad_response
    // whatever its code.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw badResponse();
    const QJsonObject envelope = doc.object();

    // Only the JSON value true counts as success; 1 or the string "true" falls through to the
    // error handling. On success a missing `data` is returned as undefined, and the callers check
    // the type.
    if (envelope.value(u"success"_s) == QJsonValue(true))
        co_return envelope.value(u"data"_s);

    if (response.status == 401) {
        // The service refused the token: forget it so the next call registers again.
        m_token.reset();
        try {
            // An empty string stands for no token, and _sessionToken tests for it. If the write
            // fails, the failure is only logged, so the caller still gets the service's own error
            // below.
            co_await SQLiteDbProvider::db()->setSessionToken(QString(u""_s));
        } catch (...) {
            logFailure(lcClient, "forgetting a refused session token");
        }
    }

    const QJsonValue error = envelope.value(u"error"_s);
    std::optional<QString> code, message;
    // A missing or null error is allowed and ends in the fallback code and message below; an error
    // of another non-object type is a FormatError.
    if (!error.isNull() && !error.isUndefined()) {
        if (!error.isObject())
            throw FormatError(u"Envelope member \"error\" is not an object"_s);
        const QJsonObject e = error.toObject();
        // Null and absent both give none, so `code` and `message` fall back independently of each
        // other.
        auto text = [&](const QString &key) -> std::optional<QString> {
            const QJsonValue v = e.value(key);
            if (v.isNull() || v.isUndefined())
                return std::nullopt;
            if (!v.isString())
                throw FormatError(u"Envelope member \"error.%1\" is not a string"_s.arg(key));
            return v.toString();
        };
        code = text(u"code"_s);
        message = text(u"message"_s);
    }
    throw ApiException{code.value_or(u"error"_s), message.value_or(u"Unknown error"_s)};
}

// --- session ---------------------------------------------------------------

QCoro::Task<QString> httpConnection::sendUserInfo(const QString &key, const QString &specification) {
    // (A braced list inside a co_await expression trips GCC 12, hence the locals.)
    FormFields fields{{u"key"_s, key}, {u"specification"_s, specification}};
    const QJsonValue data = co_await _post(u"users"_s, std::move(fields), false);
    const QJsonObject object = json::requireObject(data, u"Registration result"_s);
    const QJsonValue token = object.value(u"token"_s);
    // Null or absent passes this check, becomes an empty string below and is reported as
    // registration_failed; only a token of another type is a FormatError.
    if (!token.isNull() && !token.isUndefined() && !token.isString())
        throw FormatError(u"Key \"token\" must be a string"_s);
    const QString value = token.toString();
    if (value.isEmpty())
        throw ApiException{u"registration_failed"_s, u"Server did not return a session token"_s};
    // Set before the database write suspends, so a caller arriving meanwhile finds the token in
    // memory.
    m_token = value;
    co_await SQLiteDbProvider::db()->setSessionToken(value);
    co_return value;
}

namespace {

// The outcome of a registration another caller started.
QCoro::Task<QString> joinFlight(std::shared_ptr<TokenFlight> flight) {
    // Joining is only right while the flight is still running, since done is emitted once. The
    // shared pointer parameter keeps the flight alive after m_flight has been reset.
    co_await qCoro(flight.get(), &TokenFlight::done);
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return QString(flight->token);
}

} // namespace

// Looks in memory, then in the database, then for a running registration, and starts its own only
// when all three give nothing. Each co_await lets other callers run, which is why memory and
// flight are checked again after the key is read.
QCoro::Task<QString> httpConnection::_sessionToken() {
    if (m_token)
        co_return QString(*m_token); // a copy: QCoro moves from a non-const lvalue given to co_return
    const std::optional<QString> stored = co_await SQLiteDbProvider::db()->getSessionToken();
    if (stored && !stored->isEmpty()) {
        m_token = *stored;
        co_return *stored;
    }
    if (m_flight)
        co_return co_await joinFlight(m_flight);
    const std::optional<QString> key = co_await SQLiteDbProvider::db()->getKey();
    if (!key || key->isEmpty())
        throw ApiException{u"no_device_key"_s, u"No local device key available yet"_s};
    if (m_token)
        co_return QString(*m_token); // set while the key was read
    if (m_flight)                    // started while the key was read
        co_return co_await joinFlight(m_flight);
    // There is no suspension between the check above and setting m_flight, so two callers cannot
    // both start a registration.
    const auto flight = std::make_shared<TokenFlight>();
    m_flight = flight;
    try {
        flight->token = co_await sendUserInfo(*key, QString(u""_s));
    } catch (...) {
        // Kept in the flight and not thrown at once, so that the callers waiting in joinFlight are
        // woken and receive the same error.
        flight->error = std::current_exception();
    }
    // Cleared before done is emitted: a caller woken by the signal may ask for a token again, and
    // must not join a flight whose signal has already been sent.
    if (m_flight == flight)
        m_flight.reset();
    Q_EMIT flight->done();
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return QString(flight->token);
}

// --- payloads --------------------------------------------------------------

QCoro::Task<QJsonValue> httpConnection::_decodeProxyPayload(QJsonValue data) {
    // Data without an `encrypted` member is passed through unchanged, so plain and encrypted
    // answers share one path.
    if (!data.isObject() || !data.toObject().contains(u"encrypted"_s))
        co_return data;
    const QJsonValue encrypted = data.toObject().value(u"encrypted"_s);
    if (!encrypted.isString())
        throw FormatError(u"Key \"encrypted\" must be a string"_s);
    const QString plain = co_await secure::decryptGcm(encrypted.toString());
    // Wrapped so that any JSON value parses, not only objects and arrays.
    QJsonParseError err{};
    // The text 5 is parsed as [5] and gives 5. An empty text gives no element and "1,2" gives two,
    // so the size check refuses both.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + plain.toUtf8() + "]", &err);
    if (err.error != QJsonParseError::NoError || doc.array().size() != 1)
        throw FormatError(u"Decrypted payload is not JSON"_s);
    co_return doc.array().at(0);
}

// Accepts a bare array as well as an object; anything else fails in requireObject.
QCoro::Task<ProxyPage> httpConnection::_decodeProxyPage(QJsonValue data) {
    const QJsonValue payload = co_await _decodeProxyPayload(data);
    if (payload.isArray())
        co_return ProxyPage::fromArray(payload.toArray());
    co_return ProxyPage::fromMap(json::requireObject(payload, u"Proxy page"_s));
}

// --- endpoints -------------------------------------------------------------

QCoro::Task<bool> httpConnection::checkIP(const QString &base) {
    // Posts without signature or token, so it can test a base address before any session exists.
    // `base` must end in a slash, because the path is appended directly. An exception of any kind
    // means false.
    try {
        const FormFields fields{{u"var"_s, u"1"_s}, {u"platform"_s, u"linux"_s}, {u"rnd"_s, _randomString()}};
        const HttpResponse response = co_await request("POST", QUrl(base + u"api/ping"_s), getHeader(),
                                                       _formBody(fields), m_pingTimeout);
        if (response.status != 200)
            co_return false;
        const QJsonDocument doc = QJsonDocument::fromJson(response.text().toUtf8());
        co_return doc.isObject() && doc.object().value(u"success"_s) == QJsonValue(true);
    } catch (...) {
        co_return false;
    }
}

// A failed exchange throws, since request runs outside the try block. Another status than 200, or
// text that cannot be decrypted, gives an empty string.
QCoro::Task<QString> httpConnection::getLinks(const QString &address, std::chrono::milliseconds bound) {
    const HttpResponse response =
        co_await request("GET", QUrl(address), getHeader(), {}, bound, maxRedirects);
    if (response.status != 200)
        co_return QString();
    QString text = response.text();
    // Breaks inside the text are removed here, since trimmed() only touches the ends.
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    try {
        co_return co_await secure::decryptDomain(text.trimmed());
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<Update> httpConnection::checkUpdate() {
    try {
        FormFields fields{{u"version"_s, _appVersion()}};
        const QJsonValue data = co_await _post(u"version"_s, std::move(fields));
        co_return Update::fromMap(json::requireObject(data, u"Update"_s));
    } catch (...) {
        // A failed check looks the same to the caller as a default Update, so no error reaches it.
        co_return Update{};
    }
}

QCoro::Task<QList<News>> httpConnection::loadNews() {
    try {
        const QJsonValue data = co_await _post(u"news"_s, FormFields());
        if (!data.isArray())
            co_return QList<News>{};
        QList<News> out;
        // One item that cannot be read makes the whole list empty, because the exception leaves
        // the loop and drops the items already read.
        for (const QJsonValue &item : data.toArray())
            out.append(News::fromJsonMap(json::requireObject(item, u"News"_s)));
        co_return out;
    } catch (...) {
        co_return QList<News>{};
    }
}

// Unlike loadNews it lets failures through, so the caller can tell an empty list from a failed
// request.
QCoro::Task<QList<Ads>> httpConnection::loadAds() {
    const QJsonValue data = co_await _post(u"ads"_s, FormFields());
    if (!data.isArray())
        throw FormatError(u"Promotions must be a JSON array"_s);
    QList<Ads> out;
    for (const QJsonValue &item : data.toArray())
        out.append(Ads::fromJsonMap(json::requireObject(item, u"Promotion"_s)));
    co_return out;
}

// The result is never false: a refusal or failure arrives as an exception from _post. `path` may
// be a temporary, because QCoro tasks start at once and _post copies it before its first
// suspension.
QCoro::Task<bool> httpConnection::postForSuccess(const QString &path, FormFields fields) {
    co_await _post(path, std::move(fields));
    co_return true;
}

QCoro::Task<bool> httpConnection::AdsState(qint64 id) {
    return postForSuccess(u"ads/impression"_s, {{u"ads_id"_s, QString::number(id)}});
}

QCoro::Task<QList<Proxy>> httpConnection::fetchRewardedProxy() {
    const QJsonValue data = co_await _post(u"proxies/rewarded"_s, FormFields());
    // The list may come encrypted or plain, so its type can be checked only after decoding.
    const QJsonValue payload = co_await _decodeProxyPayload(data);
    if (!payload.isArray())
        throw FormatError(u"Rewarded proxies must be a JSON array"_s);
    QList<Proxy> out;
    for (const QJsonValue &item : payload.toArray())
        out.append(Proxy::fromMap(json::requireObject(item, u"Proxy"_s)));
    co_return out;
}

QCoro::Task<ProxyPage> httpConnection::fetchProxyPage(const QString &type, int page) {
    // Built before the first suspension, so the reference to `type` is not used after the caller
    // may have let it go.
    FormFields fields{{u"type"_s, type}, {u"page"_s, QString::number(page)}, {u"per_page"_s, u"20"_s}};
    const QJsonValue data = co_await _post(u"proxies"_s, std::move(fields));
    co_return co_await _decodeProxyPage(data);
}

// A vote the service refuses, for example with duplicate_vote, surfaces as an ApiException
// carrying that code.
QCoro::Task<bool> httpConnection::rate(qint64 id, const QString &type, const QString &vote) {
    return postForSuccess(u"votes"_s, {{u"id"_s, QString::number(id)}, {u"type"_s, type}, {u"vote"_s, vote}});
}

QCoro::Task<bool> httpConnection::sendLog(const QString &log, const QString &id) {
    return postForSuccess(u"logs"_s, {{u"log"_s, log}, {u"id"_s, id}});
}

QCoro::Task<bool> httpConnection::logV2ray(qint64 id, const QString &action) {
    return postForSuccess(u"v2ray/log"_s, {{u"id"_s, QString::number(id)}, {u"action"_s, action}});
}

QCoro::Task<bool> httpConnection::sendFeedBack(const QString &feed, const QString &email) {
    return postForSuccess(u"feedback"_s, {{u"feed"_s, feed}, {u"email"_s, email}});
}

// Empty values are still sent, as a name followed by "=". An "&" inside a value becomes %26 in
// _formEncode and so cannot split the form.
QCoro::Task<bool> httpConnection::sendProxy(const QString &address, const QString &secret,
                                            const QString &port, const QString &email,
                                            const QString &telegramId) {
    return postForSuccess(u"proxies/submit"_s, {{u"address"_s, address},
                                                {u"secret"_s, secret},
                                                {u"port"_s, port},
                                                {u"email"_s, email},
                                                {u"telegram_id"_s, telegramId}});
}

QString httpConnection::_appVersion() {
    return BuildSettings::appVersion();
}
