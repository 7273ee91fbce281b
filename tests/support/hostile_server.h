#pragma once

// A catalogue service that turns on the client: it answers the reachability ping and the
// registration like the real one (so the program gets past its splash), and everything else
// with one chosen attack — bodies too large or never ending, a trickle, HTML, wrong JSON
// types, enormous pages and texts, 401s, redirects elsewhere and to file:/javascript:,
// connections cut mid-body and encrypted payloads that do not open.

#include "test_http_server.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class HostileServer : public QObject {
    Q_OBJECT
public:
    enum class Attack {
        none,
        oversizedBody,      // announces 17 MiB and starts sending it
        endlessBody,        // a body without length that never ends
        trickle,            // one byte at a time, never complete
        htmlOk,             // an HTML page with status 200
        wrongTypes,         // envelopes that succeed, with every value of the wrong JSON type
        hugePages,          // 10,000 valid items in every list
        unauthorised,       // 401 with a JSON refusal
        redirectElsewhere,  // 302 to another loopback server
        redirectFile,       // 302 to file:///etc/passwd
        redirectJavascript, // 302 to javascript:
        closedMidBody,      // half the announced body, then the connection closes
        badPayloads,        // `encrypted` members that are not Base64, too short, forged or no JSON
        hugeStrings,        // valid records whose texts run to megabytes
    };
    Q_ENUM(Attack)

    enum class Scope {
        api,        // every API call but the ping and the registration
        everything, // also the ping, the registration and the published domain files and lists
    };

    explicit HostileServer(QObject *parent = nullptr);

    // Builds the attack's answers at once, so that making megabytes of JSON does not hold the
    // event loop the program shares with this server while it is being watched.
    void setAttack(Attack attack, Scope scope);

    QString baseUrl() const { return m_http.baseUrl(); }
    QStringList domainFiles() const;
    QStringList fallbackLists() const;

    // The server that redirects point at; it answers honestly, and records what reached it.
    TestHttpServer &elsewhere() { return m_elsewhere; }
    const QList<RecordedRequest> &requests() const { return m_http.requests; }
    // Requests that got the attack rather than an honest answer.
    int attacked() const { return m_attacked; }
    // Bytes of never-ending bodies written before the client went away.
    qint64 endlessBytesSent() const { return m_http.endlessBytesSent; }
    int openConnections() const { return m_http.openConnections(); }

    // Size of the items of a huge page, and of a huge text.
    static constexpr int hugePageItems = 10000;
    static constexpr int hugeTextBytes = 1024 * 1024;

private:
    CannedReply answer(const RecordedRequest &request);
    CannedReply honest(const QByteArray &path, const QString &base) const;
    CannedReply attack(const QByteArray &path) const;

    TestHttpServer m_http;
    TestHttpServer m_elsewhere;
    Attack m_attack = Attack::none;
    Scope m_scope = Scope::api;
    int m_attacked = 0;
    QHash<QByteArray, CannedReply> m_answers; // the attack's answer by path, once built
};
