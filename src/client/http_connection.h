#pragma once

#include "catalogue/proxy.h"
#include "client/ads.h"
#include "client/api_exception.h"
#include "client/news.h"
#include "client/update.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TokenFlight;

// Form fields in the order they are sent.
using FormFields = QList<QPair<QString, QString>>;
// Request headers in the order they are sent.
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One complete HTTP answer.
struct HttpResponse {
    int status = 0;
    QByteArray contentType; // the Content-Type header as received, or empty
    QByteArray body;

    // The body as text: UTF-8 for application/json without a charset, else the declared
    // charset, else Latin-1 (an unknown charset also reads as Latin-1).
    QString text() const;
};

// The one client of the catalogue service. Every API call goes through _post, which
// adds the common fields, signs them, attaches the session token, posts the form to
// Static::baseUrl + "api/" + path and unwraps the JSON envelope into its `data` (Undefined
// when absent) or an ApiException. Everything runs on the caller's (UI) thread.
class httpConnection {
public:
    static httpConnection *con();

    httpConnection();
    ~httpConnection();
    httpConnection(const httpConnection &) = delete;
    httpConnection &operator=(const httpConnection &) = delete;

    // --- wiring (set up at start or in tests) ---
    // The bound on one whole exchange of _post (25 seconds); tests shorten it.
    void setExchangeTimeout(std::chrono::milliseconds bound) { m_exchangeTimeout = bound; }
    // Milliseconds since the Unix epoch; tests pin it.
    void setClock(std::function<qint64()> msSinceEpoch);

    // The bound on one reachability ping (7 seconds); tests shorten it.
    void setPingTimeout(std::chrono::milliseconds bound) { m_pingTimeout = bound; }

    static constexpr std::chrono::milliseconds defaultExchangeTimeout{25000};
    static constexpr std::chrono::milliseconds defaultPingTimeout{7000};
    // Larger bodies are refused as a network failure rather than buffered.
    static constexpr qint64 maxResponseBytes = 16 * 1024 * 1024;
    // Redirects followed by the GETs of published files (domain files, fallback lists).
    static constexpr int maxRedirects = 3;

    // --- framing ---
    QCoro::Task<QJsonValue> _post(const QString &path, FormFields fields, bool auth = true);
    // content-type and User-Agent, in this order.
    static HeaderList getHeader();
    // X-Signature and X-Timestamp, in this order, for the complete field list.
    HeaderList _signedHeaders(const FormFields &fields) const;
    // Six characters from "Y" (89) to "y" (121).
    static QString _randomString();

    // Form encoding of one component: A-Z a-z 0-9 - . _ ~ kept, space as +, other UTF-8
    // bytes as %XX (uppercase).
    static QByteArray _formEncode(const QString &component);
    // name=value pairs in list order joined with "&".
    static QByteArray _formBody(const FormFields &fields);
    // Pairs sorted by name (UTF-16 code units) joined with "&", then "|" + timestamp.
    static QByteArray _signatureBase(const FormFields &fields, qint64 timestamp);
    // HMAC-SHA256 of `base` under `key`, as 64 lowercase hex digits.
    static QByteArray _signature(const QByteArray &base, const QByteArray &key);

    // One exchange on a connection of its own (HttpExchange): only Host, `headers` and
    // Content-Length are sent, never twice; no cookies, no cache; the body capped at
    // maxResponseBytes and `bound` on the whole exchange, redirects included; giving up
    // closes the connection at once. Up to `redirects` redirects are followed when they
    // keep the scheme or move to https. Throws ApiException(network_error) when no
    // complete answer arrives; any HTTP status is an answer. `method` is "GET", "HEAD" or "POST".
    QCoro::Task<HttpResponse> request(const QByteArray &method, const QUrl &url, const HeaderList &headers,
                                      const QByteArray &body, std::chrono::milliseconds bound,
                                      int redirects = 0);

    // --- session ---
    // Registers `key`; stores and returns the token. Throws registration_failed without one.
    QCoro::Task<QString> sendUserInfo(const QString &key, const QString &specification);
    // Memory, then the store, then re-registration with the stored device key. Callers
    // arriving while a re-registration runs share it.
    QCoro::Task<QString> _sessionToken();
    std::optional<QString> token() const { return m_token; }
    // Forgets the in-memory token (the stored one stays); used at sign-out and by tests.
    void clearToken() { m_token.reset(); }

    // --- payloads ---
    // `data` with an `encrypted` member becomes the JSON decrypted from it; anything
    // else is returned unchanged. Throws on an undecryptable or non-JSON payload.
    static QCoro::Task<QJsonValue> _decodeProxyPayload(QJsonValue data);
    static QCoro::Task<ProxyPage> _decodeProxyPage(QJsonValue data);

    // --- endpoints ---
    // Unsigned ping of base + "api/ping" within 7 seconds; every failure gives false.
    QCoro::Task<bool> checkIP(const QString &base);
    // The encrypted domain file at `address` (redirects followed), decrypted; "" on a
    // non-200 status or an undecryptable file. A failed GET throws ApiException(network_error).
    QCoro::Task<QString> getLinks(const QString &address,
                                  std::chrono::milliseconds bound = defaultExchangeTimeout);
    // Never fails: any failure gives the all-false record.
    QCoro::Task<Update> checkUpdate();
    // Never fails: any failure, including one bad element, gives an empty list.
    QCoro::Task<QList<News>> loadNews();
    QCoro::Task<QList<Ads>> loadAds();
    QCoro::Task<bool> AdsState(qint64 id);
    QCoro::Task<QList<Proxy>> fetchRewardedProxy();
    QCoro::Task<ProxyPage> fetchProxyPage(const QString &type, int page);
    QCoro::Task<bool> rate(qint64 id, const QString &type, const QString &vote);
    QCoro::Task<bool> sendLog(const QString &log, const QString &id);
    QCoro::Task<bool> logV2ray(qint64 id, const QString &action);
    QCoro::Task<bool> sendFeedBack(const QString &feed, const QString &email);
    QCoro::Task<bool> sendProxy(const QString &address, const QString &secret, const QString &port,
                                const QString &email, const QString &telegramId);

    // The application's dotted version name.
    static QString _appVersion();

private:
    QCoro::Task<bool> postForSuccess(const QString &path, FormFields fields);
    qint64 nowMs() const;

    std::chrono::milliseconds m_exchangeTimeout = defaultExchangeTimeout;
    std::chrono::milliseconds m_pingTimeout = defaultPingTimeout;
    std::function<qint64()> m_clock;
    std::optional<QString> m_token;
    std::shared_ptr<TokenFlight> m_flight; // the re-registration in progress, if any
};
