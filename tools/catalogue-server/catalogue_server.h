#pragma once

#include "catalogue_data.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class QTcpServer;

namespace catalogue_service {

struct ApiCall;
class CatalogueStore;
struct Exchange;
class HttpFront;

// The local catalogue service: every endpoint the client calls, the published domain files,
// the demo catalogue with its loopback proxy ports, and switchable faults for tests.
// It binds to 127.0.0.0/8 only. Run it in-process (start(0) picks a free port) or through
// the ombrel-catalogue executable.
class CatalogueServer : public QObject {
    Q_OBJECT
public:
    enum class UpdateState { none, optional, forced };

    struct Fault {
        enum class Kind {
            none,
            delay,         // answer normally after delayMs
            status,        // answer `status` with a failure envelope carrying `code`
            nonJson,       // 200 with an HTML page
            endless,       // headers and the start of a body that never completes
            undecryptable, // a sealed payload (or domain file) that no key opens
            close,         // drop the connection without an answer
        };
        Kind kind = Kind::none;
        int delayMs = 0;
        int status = 500;
        QString code;   // empty: invalid_token for 401, server_error otherwise
        int times = -1; // requests it applies to; negative: until cleared
    };

    explicit CatalogueServer(QObject *parent = nullptr);
    ~CatalogueServer() override;

    // Storage file; call before start(). Empty or ":memory:" keeps everything in memory.
    void setDatabasePath(const QString &path) { m_dbPath = path; }

    // Opens storage and listens on address:port (0 picks a free port). Also opens the
    // loopback ports that the demo proxies use. False (see errorString) on failure or
    // when the address is not in 127.0.0.0/8.
    bool start(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>/"
    QString errorString() const { return m_error; }

    // Ports on the service's host that accept and at once close connections, and ports
    // that nobody listens on.
    QList<quint16> reachablePorts() const { return m_reachablePorts; }
    QList<quint16> unreachablePorts() const { return m_unreachablePorts; }

    // Replaces the catalogue with the demo one (after start(): it points at the ports
    // above) and sets the update notice texts and an optional update.
    bool loadDemoSeed(DemoSize size = DemoSize::standard);
    bool loadCatalogue(const Catalogue &catalogue);

    void setEncryptPayloads(bool on) { m_encrypt = on; }
    bool encryptPayloads() const { return m_encrypt; }
    void setUpdateState(UpdateState state) { m_updateState = state; }
    UpdateState updateState() const { return m_updateState; }
    void setUpdateNotice(const UpdateNotice &notice) { m_updateNotice = notice; }

    // endpoint: the request path without its leading "/", e.g. "api/proxies",
    // "static/domain.txt"; "*" applies to every path without a fault of its own.
    void setFault(const QString &endpoint, const Fault &fault);
    void clearFaults() { m_faults.clear(); }
    // "api/proxies=delay:1500", "api/ping=status:503", "api/proxies=status:401:invalid_token",
    // "api/news=non_json", "*=endless", with an optional "@N" suffix limiting it to N requests.
    static std::optional<std::pair<QString, Fault>> parseFault(const QString &rule);
    static std::optional<Fault::Kind> faultKindFromName(const QString &name);

    // What the encrypted domain file names (a base address) and what the domains.json
    // lists hold; both default to this service's own base address. Only loopback
    // addresses are accepted. An empty target makes the domain file answer 404.
    bool setDomainFileTarget(const QString &baseUrl);
    bool setFallbackDomains(const QStringList &baseUrls);
    QString domainFileTarget() const { return m_domainFileTarget.value_or(baseUrl()); }
    QStringList fallbackDomains() const { return m_fallbackDomains.value_or(QStringList{baseUrl()}); }

    // Forgets every session token: the next authorised request gets 401 invalid_token.
    void revokeSessions();
    // Stored rows (devices, votes, logs, v2ray_logs, impressions, feedback, submissions).
    std::optional<QJsonArray> storedRows(const QString &table);
    // How stored rows name the device that registered with this key.
    static QString deviceRef(const QString &deviceKey);

signals:
    // One line per answered request: method, path, status, time. No headers or fields.
    void requestLogged(const QString &line);

private:
    friend class HttpFront;
    void onRequest(std::shared_ptr<Exchange> ex);
    void process(const std::shared_ptr<Exchange> &ex, bool faultsApplied);
    bool applyFault(const std::shared_ptr<Exchange> &ex);
    // Routes an API request to its endpoint's handler once its signature and session token
    // hold, as far as the endpoint asks for them.
    void handleApi(Exchange &ex, const QString &endpoint);
    void apiPing(ApiCall &call);
    void apiUsers(ApiCall &call);
    void apiVersion(ApiCall &call);
    void apiNews(ApiCall &call);
    void apiAds(ApiCall &call);
    void apiAdImpression(ApiCall &call);
    void apiRewardedProxies(ApiCall &call);
    void apiProxies(ApiCall &call);
    void apiV2ray(ApiCall &call);
    void apiVote(ApiCall &call);
    void apiLog(ApiCall &call);
    void apiV2rayLog(ApiCall &call);
    void apiFeedback(ApiCall &call);
    void apiSubmitProxy(ApiCall &call);
    void handleAdmin(Exchange &ex);
    void serveFile(Exchange &ex);
    QJsonValue payload(const QJsonValue &plain) const;
    static bool isLoopbackUrl(const QString &url);

    std::unique_ptr<CatalogueStore> m_store;
    HttpFront *m_http = nullptr;
    QString m_dbPath;
    QString m_host;
    quint16 m_port = 0;
    QString m_error;
    QList<QTcpServer *> m_probeListeners;
    QList<quint16> m_reachablePorts;
    QList<quint16> m_unreachablePorts;
    QHash<QString, QByteArray> m_images;
    QHash<QString, Fault> m_faults;
    bool m_encrypt = false;
    UpdateState m_updateState = UpdateState::none;
    UpdateNotice m_updateNotice;
    std::optional<QString> m_domainFileTarget;    // none: this service's base address
    std::optional<QStringList> m_fallbackDomains; // none: this service's base address
};

} // namespace catalogue_service
