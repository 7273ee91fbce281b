/*
 * Plays the client's service over HTTP, answering each path either properly or with one chosen
 * kind of malformed, oversized or misdirected reply. setAttack() selects the kind and its scope;
 * answer() strips the query, decides whether the request is hit and passes it to attack() or
 * honest(). Replies for the two bulky kinds are built in advance and kept in m_answers, so serving
 * them costs a lookup. Where a kind has nothing special for a path, attack() falls back to
 * honest(). A second server, m_elsewhere, is the target of one redirect and answers honestly.
 */
#include "hostile_server.h"

#include "sealing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Wraps data as a successful reply; an empty array becomes {"data":[],"success":true}, as
// QJsonObject keeps its keys sorted.
QByteArray envelope(const QJsonValue &data) {
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// The percentage is the id modulo 100, so it stays within 0 to 99 however many entries are made:
// id 250 gives 50. The secret can be replaced so that one entry carries an oversized value there
// and ordinary values elsewhere.
QJsonObject proxy(qint64 id, const QString &address, const QString &port,
                  const QString &secret = QStringLiteral("ee0123456789abcdef0123456789abcdef")) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("address"), address},
            {QStringLiteral("secret"), secret},
            {QStringLiteral("port"), port},
            {QStringLiteral("percent"), int(id % 100)},
            {QStringLiteral("generation"), QStringLiteral("g1")},
            {QStringLiteral("created_at"), QStringLiteral("2024-05-01 10:00:00")}};
}

QJsonObject v2ray(qint64 id, const QString &link) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("link"), link}, {QStringLiteral("percent"), 50}};
}

// The page number and page size are fixed and do not follow the list, while total is the number of
// items sent, even when hasMore claims there are more.
QJsonObject page(const QJsonArray &items, bool hasMore) {
    return {{QStringLiteral("items"), items},
            {QStringLiteral("page"), 1},
            {QStringLiteral("per_page"), 20},
            {QStringLiteral("has_more"), hasMore},
            {QStringLiteral("total"), items.size()}};
}

QJsonObject news(qint64 id, const QString &title, const QString &content) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("content"), content},
            {QStringLiteral("inline"), false},
            {QStringLiteral("link"), QString()}};
}

QJsonObject promotion(qint64 id, const QString &des, const QString &image) {
    return {{QStringLiteral("id"), id},       {QStringLiteral("type"), QStringLiteral("home")},
            {QStringLiteral("image"), image}, {QStringLiteral("inline"), true},
            {QStringLiteral("des"), des},     {QStringLiteral("link"), QString()}};
}

// The same text fills both language fields, and forceUpdate stays false, so only hasUpdate and the
// text differ between the honest and the oversized reply.
QJsonObject update(bool hasUpdate, const QString &text) {
    return {{QStringLiteral("forceUpdate"), false},
            {QStringLiteral("hasUpdate"), hasUpdate},
            {QStringLiteral("text"), text},
            {QStringLiteral("persiantext"), text}};
}

// A loopback port nothing listens on: the cards' probes fail at once.
QString deadPort() {
    // Chosen once and kept, so all links and entries built in this process name the same port.
    static const QString port = QString::number(TestHttpServer::refusedPort());
    return port;
}

QString vlessTo(const QString &host, const QString &name) {
    // The three-argument arg() substitutes in one pass, so percent signs inside a value are left
    // alone. The name Node%201 therefore arrives intact, where chained calls could take its %20
    // for a placeholder.
    return QStringLiteral("vless://0b2f4c5e-0000-4000-8000-000000000000@%1:%2?type=tcp&security=tls#%3")
        .arg(host, deadPort(), name);
}

// Takes any JSON value rather than a string, so the field can also be given the wrong type, as the
// number 5 is for /api/version.
CannedReply encrypted(const QJsonValue &sealedText) {
    return CannedReply::json(envelope(QJsonObject{{QStringLiteral("encrypted"), sealedText}}));
}

} // namespace

HostileServer::HostileServer(QObject *parent) : QObject(parent) {
    m_http.setHandler([this](const RecordedRequest &r) { return answer(r); });
    // Requests to the second server bypass answer(), so they are neither attacked nor counted in
    // m_attacked. Its domain files still name baseUrl().
    m_elsewhere.setHandler(
        [this](const RecordedRequest &r) { return honest(r.path.split('?').value(0), baseUrl()); });
}

// The new kind must be stored before replies are built, because attack() switches on m_attack.
// Clearing m_answers keeps replies of the previous kind from being served.
void HostileServer::setAttack(Attack attack, Scope scope) {
    m_attack = attack;
    m_scope = scope;
    m_answers.clear();
    if (attack == Attack::hugePages || attack == Attack::hugeStrings) {
        // Paths outside this list, such as /api/ping, are still attacked but built on request. The
        // explicit this-> is needed because the parameter hides the method of the same name.
        for (const char *path : {"/api/proxies", "/api/proxies/rewarded", "/api/v2ray", "/api/news",
                                 "/api/ads", "/api/version", "/static/domains.json", "/raw/domains.json"})
            m_answers.insert(path, this->attack(path));
    }
}

QStringList HostileServer::domainFiles() const {
    return {baseUrl() + QStringLiteral("static/domain.txt"), baseUrl() + QStringLiteral("raw/domain.txt")};
}

// The paths after the base match keys prepared in setAttack(); a path that differed would miss the
// stored reply and build the large list on each request.
QStringList HostileServer::fallbackLists() const {
    return {baseUrl() + QStringLiteral("static/domains.json"),
            baseUrl() + QStringLiteral("raw/domains.json")};
}

CannedReply HostileServer::answer(const RecordedRequest &request) {
    // Dropping the query lets "/api/proxies?page=2" match "/api/proxies", so each page of a list
    // gets the same answer.
    const QByteArray path = request.path.split('?').value(0);
    const bool opening = path == "/api/ping" || path == "/api/users";
    const bool published = !path.startsWith("/api/");
    // Outside Scope::everything, the ping, the registration and the published files stay honest,
    // so a client can find its address and obtain a token before an attack meets it. /api/news is
    // then hit, while /static/domain.txt is not.
    const bool hit = m_attack != Attack::none &&
                     (m_scope == Scope::everything || (!opening && !published && path.startsWith("/api/")));
    if (!hit)
        return honest(path, baseUrl());
    // Counts requests selected for attack, including those for which attack() ends up giving the
    // honest reply.
    ++m_attacked;
    if (const auto built = m_answers.constFind(path); built != m_answers.cend())
        return *built;
    return attack(path);
}

CannedReply HostileServer::honest(const QByteArray &path, const QString &base) const {
    // Matched by ending, so the copies under static/ and raw/ get the same content. This file is
    // sealed, while the fallback list below is plain JSON.
    if (path.endsWith("/domain.txt"))
        return CannedReply::text("text/plain", sealing::sealDomain(base.toUtf8()).toLatin1());
    if (path.endsWith("/domains.json"))
        return CannedReply::json(QJsonDocument(QJsonArray{base}).toJson(QJsonDocument::Compact));
    if (path == "/api/ping")
        return CannedReply::json(R"({"success":true})");
    if (path == "/api/users")
        return CannedReply::json(
            envelope(QJsonObject{{QStringLiteral("token"), QStringLiteral("hostile-token")}}));
    if (path == "/api/version")
        return CannedReply::json(envelope(update(false, {})));
    if (path == "/api/news" || path == "/api/ads" || path == "/api/proxies/rewarded")
        return CannedReply::json(envelope(QJsonArray{}));
    if (path == "/api/proxies") {
        QJsonArray items;
        for (int id = 1; id <= 3; ++id)
            items.append(proxy(id, QStringLiteral("127.0.0.1"), deadPort()));
        return CannedReply::json(envelope(page(items, false)));
    }
    if (path == "/api/v2ray") {
        QJsonArray items;
        for (int id = 1; id <= 3; ++id)
            items.append(v2ray(
                id, vlessTo(QStringLiteral("127.0.0.1"), QStringLiteral("Node%20") + QString::number(id))));
        return CannedReply::json(envelope(page(items, false)));
    }
    // Must follow the specific paths above, since it accepts any other API path with a bare
    // success.
    if (path.startsWith("/api/"))
        return CannedReply::json(R"({"success":true})");
    return CannedReply::text("text/plain", "not found", 404);
}

CannedReply HostileServer::attack(const QByteArray &path) const {
    switch (m_attack) {
    case Attack::none:
        break;
    case Attack::oversizedBody: {
        // The declared length is 17 MiB, or 17,825,792 bytes, while the body given here holds only
        // 64 KiB of spaces.
        CannedReply reply = CannedReply::json(QByteArray(64 * 1024, ' '));
        reply.declaredLength = qint64(17) * 1024 * 1024;
        return reply;
    }
    case Attack::endlessBody:
        return CannedReply::endless();
    case Attack::trickle:
        return CannedReply::drip();
    case Attack::htmlOk:
        return CannedReply::text("text/html; charset=utf-8",
                                 "<!DOCTYPE html><html><head><title>Welcome</title></head>"
                                 "<body><h1>It works!</h1></body></html>");
    // Each API reply here is well-formed JSON whose values have unexpected types, such as a text
    // id or an array as port, so parsing succeeds and the trouble appears when fields are read.
    case Attack::wrongTypes:
        if (path == "/api/ping")
            return CannedReply::json(R"({"success":"true","data":1})");
        if (path == "/api/users")
            return CannedReply::json(R"({"success":true,"data":{"token":12345}})");
        if (path == "/api/proxies")
            return CannedReply::json(
                R"({"success":true,"data":{"items":[{"id":"1","address":7,"secret":null,)"
                R"("port":[],"percent":"90","generation":3}],"has_more":"yes","page":"1",)"
                R"("per_page":{},"total":"3"}})");
        if (path == "/api/proxies/rewarded")
            return CannedReply::json(R"({"success":true,"data":{"items":"none"}})");
        if (path == "/api/v2ray")
            return CannedReply::json(R"({"success":true,"data":{"items":[{"id":"x","link":["vless://a@b:1"],)"
                                     R"("percent":"7","country":5,"created_at":[]}],"has_more":"no"}})");
        if (path == "/api/version")
            return CannedReply::json(
                R"({"success":true,"data":{"forceUpdate":"true","hasUpdate":1,"text":[],"persiantext":{}}})");
        if (path == "/api/news")
            return CannedReply::json(
                R"({"success":true,"data":[{"id":"1","title":5,"content":[],"inline":"no","link":7}]})");
        if (path == "/api/ads")
            return CannedReply::json(
                R"({"success":true,"data":[{"id":"1","type":5,"image":[],"inline":"yes","des":{},"link":null}]})");
        if (path.endsWith("/domain.txt"))
            return CannedReply::text("text/plain", "[1,2,3]");
        // None of the entries is a string, so no base address can be taken from this list.
        if (path.endsWith("/domains.json"))
            return CannedReply::json(R"([5,{"x":1},null,true,[]])");
        // An error that is neither an object nor absent, a message that is no text.
        return CannedReply::json(R"({"success":false,"error":"boom","message":7})");
    case Attack::hugePages: {
        const int n = hugePageItems;
        QJsonArray items;
        if (path == "/api/proxies" || path == "/api/proxies/rewarded") {
            for (int id = 1; id <= n; ++id)
                items.append(proxy(id, QStringLiteral("127.0.0.1"), deadPort()));
            // The plain list is paged and the rewarded one is a bare array, as in honest().
            // has_more is true on each request, so a client that keeps asking receives the same
            // ids 1 to n again.
            return CannedReply::json(
                envelope(path == "/api/proxies" ? QJsonValue(page(items, true)) : items));
        }
        if (path == "/api/v2ray") {
            for (int id = 1; id <= n; ++id)
                items.append(v2ray(
                    id, vlessTo(QStringLiteral("127.0.0.1"), QStringLiteral("N") + QString::number(id))));
            return CannedReply::json(envelope(page(items, true)));
        }
        if (path == "/api/news") {
            for (int id = 1; id <= n; ++id)
                items.append(news(id, QStringLiteral("Message %1").arg(id), QStringLiteral("Body")));
            return CannedReply::json(envelope(items));
        }
        if (path == "/api/ads") {
            // The image addresses lead back to this server, where no such path exists, so while
            // this kind is set each download ends in the 404 of honest().
            for (int id = 1; id <= n; ++id)
                items.append(promotion(id, QStringLiteral("Offer %1").arg(id),
                                       baseUrl() + QStringLiteral("img/%1.png").arg(id)));
            return CannedReply::json(envelope(items));
        }
        // The ping fails and the domain files are gone, so the fallback list is read.
        if (path == "/api/ping")
            return CannedReply::json(R"({"success":false})", 503);
        if (path.endsWith("/domain.txt"))
            return CannedReply::text("text/plain", "gone", 404);
        if (path.endsWith("/domains.json")) {
            // The entries differ only in their last path segment, /0/, /1/ and so on, so they are
            // distinct addresses that all lead to the refused port.
            for (int i = 0; i < n; ++i)
                items.append(QStringLiteral("http://127.0.0.1:%1/%2/").arg(deadPort()).arg(i));
            return CannedReply::json(QJsonDocument(items).toJson(QJsonDocument::Compact));
        }
        return honest(path, baseUrl());
    }
    case Attack::unauthorised:
        return CannedReply::json(
            R"({"success":false,"error":{"code":"unauthorized","message":"Invalid or expired token"}})", 401);
    case Attack::redirectElsewhere:
        // The base address ends in a slash and path begins with one, so one is dropped. The query
        // is already gone, so the target receives the bare path.
        return CannedReply::redirect(302, m_elsewhere.baseUrl().chopped(1).toUtf8() + path);
    case Attack::redirectFile:
        return CannedReply::redirect(302, "file:///etc/passwd");
    case Attack::redirectJavascript:
        return CannedReply::redirect(302, "javascript:alert(document.cookie)");
    case Attack::closedMidBody:
        // The header promises 4096 bytes but only 62 follow, ending inside an unfinished object.
        return CannedReply::raw(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4096\r\n\r\n"
            R"({"success":true,"data":{"items":[{"id":1,"address":"127.0.0.1")");
    case Attack::badPayloads:
        if (path == "/api/proxies") // sealed under a key that is not the client's
            return encrypted(sealing::seal(QByteArray(32, 'k'), R"({"items":[]})"));
        if (path == "/api/v2ray") // shorter than nonce and tag
            return encrypted(QString::fromLatin1(QByteArray(27, 'x').toBase64()));
        // This reply and the next are sealed with sealPayload(), so the trouble lies in the text
        // inside: first it is not JSON, then it is not valid UTF-8.
        if (path == "/api/proxies/rewarded")
            return encrypted(sealing::sealPayload("not json {"));
        if (path == "/api/news")
            return encrypted(sealing::sealPayload("\xff\xfe\xfd not utf-8"));
        if (path == "/api/version")
            return encrypted(5);
        if (path.endsWith("/domain.txt"))
            return CannedReply::text("text/plain", "%%% not base64 %%%");
        // Covers the remaining paths, the ping and the fallback list included; the percent sign is
        // not in the base64 alphabet.
        return encrypted(QStringLiteral("%%% not base64 %%%"));
    case Attack::hugeStrings: {
        const QString huge(hugeTextBytes, QLatin1Char('W'));
        // The phrase has 11 characters, so the result is the limit rounded down to a multiple of
        // 11: a limit of 1000 would give 90 repeats, or 990 characters. Unlike the unbroken run
        // above, this text can wrap at spaces.
        const QString words = QStringLiteral("long words ").repeated(hugeTextBytes / 11);
        if (path == "/api/proxies" || path == "/api/proxies/rewarded") {
            // Each entry oversizes one field, in turn the address, the port and the secret, so the
            // effect of each can be told apart.
            const QJsonArray items{proxy(1, huge, deadPort()), proxy(2, QStringLiteral("127.0.0.1"), huge),
                                   proxy(3, QStringLiteral("127.0.0.1"), deadPort(), huge)};
            return CannedReply::json(
                envelope(path == "/api/proxies" ? QJsonValue(page(items, false)) : items));
        }
        if (path == "/api/v2ray") {
            // The long text moves through the parts of a link: name, host, a name with spaces,
            // port, the two query values and finally the scheme. In the fifth link a single arg()
            // fills both %1 marks.
            const QJsonArray items{
                v2ray(1, vlessTo(QStringLiteral("127.0.0.1"), huge)),
                v2ray(2, vlessTo(huge, QStringLiteral("Node"))),
                v2ray(3, vlessTo(QStringLiteral("127.0.0.1"), words)),
                v2ray(4, QStringLiteral("trojan://pw@127.0.0.1:%1?security=tls#Port").arg(huge)),
                v2ray(5, QStringLiteral("vless://id@127.0.0.1:1?type=%1&security=%1#Type").arg(huge)),
                v2ray(6, huge + QStringLiteral("://127.0.0.1:1#Scheme"))};
            return CannedReply::json(envelope(page(items, false)));
        }
        if (path == "/api/version")
            return CannedReply::json(envelope(update(true, words)));
        if (path == "/api/news")
            return CannedReply::json(envelope(QJsonArray{news(1, huge, words), news(2, words, huge)}));
        if (path == "/api/ads")
            return CannedReply::json(envelope(QJsonArray{promotion(1, words, {}), promotion(2, huge, {})}));
        // The ping, the registration and the domain files have no oversized form, so a client can
        // still start up under Scope::everything.
        return honest(path, baseUrl());
    }
    }
    // Reached only through Attack::none, as the other cases return by themselves.
    return honest(path, baseUrl());
}
